#pragma once
// What a file chooser is asked and what it answers, whichever chooser it is.

#include <string>

namespace iplug::desktop {

struct FileChooserRequest {
  bool save = false;
  std::string title;
  // Absolute folder the chooser starts in; empty for the chooser's own choice.
  std::string folder;
  // The file type offered by the filter, without the dot ("ovs"), and its name for people.
  std::string extension;
  std::string typeName;
  // The window the chooser belongs to, in the portal's form ("x11:1a00003"); empty when unknown.
  std::string parentWindow;
};

struct ChooserAnswer {
  enum class Kind {
    Chosen,      // `path` holds the file
    Cancelled,   // the user closed the chooser
    Failed,      // the chooser ran but gave no usable answer
    Unavailable, // this chooser could not be asked at all: try the next one
    Abandoned,   // nobody waits for the answer any more
  };
  Kind kind = Kind::Unavailable;
  std::string path;
};

} // namespace iplug::desktop
