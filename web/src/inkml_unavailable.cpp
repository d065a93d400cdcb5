// The host kit's XML readers (InkML, IAM whiteboard sessions) are built on pugixml, which Debian
// ships only as a native library; the WebAssembly build has none, so InkML is read in JavaScript
// (ink.js) with the browser's XML parser and handed to the module as JSON ink. This definition
// keeps the host kit's file dispatch linkable and says so if it is ever reached.

#include "host/iam_reader.h"
#include "host/inkml_reader.h"

namespace zarn::ink::host {

ink_document parseInkml(std::string_view, const std::string& name) {
    throw ink_file_error(name, "",
                         "InkML is read by the JavaScript API in this build (loadInkML), not by "
                         "the WebAssembly module");
}

ink_document parseIamInk(std::string_view, const std::string& name) {
    throw ink_file_error(name, "",
                         "IAM whiteboard sessions are not read by the WebAssembly module");
}

}  // namespace zarn::ink::host
