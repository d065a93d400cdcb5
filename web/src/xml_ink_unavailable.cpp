// The host kit reads ink in XML (InkML, IAM whiteboard sessions) with pugixml, which Debian ships
// only as a native library; the WebAssembly build has none, so InkML is read in JavaScript
// (ink.js, with the browser's XML parser) and handed to the module as JSON ink. This definition
// keeps the host kit's file dispatch linkable and says so if it is ever reached.

#include "host/xml_ink.h"

namespace zarn::ink::host {

ink_document parseXmlInk(std::string_view, const std::string& name) {
    throw ink_file_error(name, "",
                         "ink in XML is read by the JavaScript API in this build (loadInkML), not "
                         "by the WebAssembly module");
}

}  // namespace zarn::ink::host
