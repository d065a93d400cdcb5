#pragma once

// Ink in XML, read by the reader its root element names: <WhiteboardCaptureSession> by the IAM
// reader (host/iam_reader.h), anything else by the InkML reader (host/inkml_reader.h), which
// names the element it finds when it is not <ink>.

#include <string>
#include <string_view>

#include "host/ink_document.h"

namespace zarn::ink::host {

ink_document parseXmlInk(std::string_view text, const std::string& name);

// The name of the root element of XML text, found without parsing it (after the XML
// declaration, comments, processing instructions and a DOCTYPE); empty when there is none.
std::string_view xmlRootName(std::string_view text);

}  // namespace zarn::ink::host
