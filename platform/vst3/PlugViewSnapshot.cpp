/*
 * Defines the storage for IPlugViewSnapshot's interface ID, which is declared in its header.
 */
#include "PlugViewSnapshot.h"

namespace iplug::vst3 {
DEF_CLASS_IID(IPlugViewSnapshot)
}
