// The host kit reads ink in XML (InkML, IAM whiteboard sessions) with pugixml, which Debian ships
// only as a native library; the WebAssembly build has none, so InkML is read in JavaScript
// (ink.js, with the browser's XML parser) and handed to the module as JSON ink. This definition
// keeps the host kit's file dispatch linkable and says so if it is ever reached.

#include "host/formats/iam_reader.h"
#include "host/formats/inkml_reader.h"

namespace zarn::ink::host {

namespace {

[[noreturn]] void unavailable(const std::string& name) {
    throw ink_file_error(name, "",
                         "ink in XML is read by the JavaScript API in this build (loadInkML), not "
                         "by the WebAssembly module");
}

}  // namespace

ink_document parseInkml(std::string_view, const std::string& name) {
    unavailable(name);
}

ink_document parseIamInk(std::string_view, const std::string& name) {
    unavailable(name);
}

}  // namespace zarn::ink::host
