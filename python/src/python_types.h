#pragma once

// The C++ objects behind the module's Python classes. A document is never changed once made, so
// that drawings can be shared by the threads of a batch while Python runs on.

#include <memory>

#include "host/ink_document.h"
#include "python/src/quickdraw_records.h"

namespace zarn::ink::python {

// ink_renderer.Document
struct document_object {
    std::shared_ptr<const host::ink_document> document;
};

// ink_renderer.QuickDrawRecord
struct quickdraw_object {
    quickdraw_record record;
};

}  // namespace zarn::ink::python
