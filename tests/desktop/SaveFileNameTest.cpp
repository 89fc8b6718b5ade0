// The name a file is saved under, whichever chooser gave it: the file type's extension is added
// when the chosen name does not end in it, so the file shows under its type's filter and lists.

#include <gtest/gtest.h>

#include "SaveFileName.h"

using iplug::desktop::WithSaveExtension;

TEST(SaveFileName, TheFileTypesExtensionIsAddedWhenTheNameDoesNotEndInIt) {
  const struct {
    const char* chosen;
    const char* extension;
    const char* saved;
  } cases[] = {
      {"/home/me/Ferrolith/MyTest", "ovs", "/home/me/Ferrolith/MyTest.ovs"},
      {"/home/me/Ferrolith/myclip", "clp", "/home/me/Ferrolith/myclip.clp"},
      {"/home/me/Ferrolith/MyTest.ovs", "ovs", "/home/me/Ferrolith/MyTest.ovs"},
      // Another extension, or the right one in another case, is part of the name: the filters
      // and lists match the extension exactly.
      {"/home/me/My.Sound", "ovs", "/home/me/My.Sound.ovs"},
      {"/home/me/Loud.OVS", "ovs", "/home/me/Loud.OVS.ovs"},
      {"/home/me/Loud.", "ovs", "/home/me/Loud.ovs"},
      // A dot in a folder's name is no extension; a name that is the extension alone is a name.
      {"/home/me.v2/Loud", "ovs", "/home/me.v2/Loud.ovs"},
      {"/home/me/.ovs", "ovs", "/home/me/.ovs.ovs"},
      // Nothing chosen, no file type, or a folder: unchanged.
      {"", "ovs", ""},
      {"/home/me/Loud", "", "/home/me/Loud"},
      {"/home/me/", "ovs", "/home/me/"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithSaveExtension(c.chosen, c.extension), c.saved) << c.chosen;
}
