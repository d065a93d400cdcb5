// The registry: the formats in the order their claims are tried, and the way from bytes to a
// reader. Where a new format goes: an entry in `registered` below, with the family of text it is
// written in (XML by its root element, JSON by its parsed root, ndjson) and its claim; its reader
// in a file of its own beside this one.

#include "host/formats/format_registry.h"

#include <algorithm>

#include "host/formats/format_sniff.h"
#include "host/formats/gzip_inflate.h"
#include "host/formats/iam_reader.h"
#include "host/formats/inkml_reader.h"
#include "host/formats/json_reader.h"
#include "host/formats/quickdraw_reader.h"
#include "host/formats/signature_pad_reader.h"
#include "host/formats/text_encoding.h"
#include "host/formats/tldraw_reader.h"
#include "host/formats/xournal_reader.h"

namespace zarn::ink::host {

namespace {

// Decides which dispatcher looks at an entry: readXmlText or readJsonTree. Ndjson needs no value
// of its own, as readNdjsonText goes by the readNdjson pointer.
enum class text_family { xml, json };

// A whole-file reader's result as a file of one part.
ink_file single(std::string_view format, ink_document document) {
    ink_file file;
    file.format = std::string(format);
    // The one part gets number 1, the number readInk quotes when it reports which part was read.
    file.parts.push_back({1, {}, std::move(document)});
    return file;
}

// Cuts a namespace prefix at the last colon: "inkml:ink" gives "ink", and a name without a colon
// comes back whole. The result is a view into the argument's characters.
std::string_view localName(std::string_view element) {
    const auto colon = element.rfind(':');
    return colon == std::string_view::npos ? element : element.substr(colon + 1);
}

// One entry of the registry. The dispatchers call some pointers without a test, so an xml entry
// must set claimsXml and readXml, and a json entry readJson. A null claimsJson makes an entry the
// JSON fallback; the XML fallback is found by its name instead.
struct registered_format {
    ink_format format;
    text_family family;
    // XML: whether the root element's name is this format's. JSON: whether the parsed root is.
    // The last entry of a family that has no claim takes what the others do not.
    bool (*claimsXml)(std::string_view root) = nullptr;
    bool (*claimsJson)(const json_value& root) = nullptr;
    ink_file (*readXml)(std::string_view text, const std::string& name,
                        const read_options& options) = nullptr;
    ink_file (*readJson)(const json_value& root, const std::string& name,
                         const read_options& options) = nullptr;
    // JSON objects one a line.
    ink_file (*readNdjson)(std::string_view text, const std::string& name,
                           const read_options& options) = nullptr;
};

// Claims are tried on whatever root was parsed, an array or a lone number included, so the object
// and string tests come before the comparison.
bool isExcalidraw(const json_value& root) {
    if (!root.isObject()) {
        return false;
    }
    const auto type = root.find("type");
    return type && type->isString() && type->string() == "excalidraw";
}

// Built on the first call and kept until the program ends, so pointers and references to its
// entries stay valid. The order counts: the first entry whose claim holds takes the file, and
// inkFormats lists the formats in the same order.
const std::vector<registered_format>& registered() {
    static const std::vector<registered_format> formats = {
        {{"iam", "IAM whiteboard session (XML)", {".xml"}, part_kind::whole},
         text_family::xml,
         [](std::string_view root) { return root == "WhiteboardCaptureSession"; },
         nullptr,
         [](std::string_view text, const std::string& name, const read_options&) {
             return single("iam", parseIamInk(text, name));
         },
         nullptr},
        {{"xournal", "Xournal++ and Xournal documents", {".xopp", ".xoj"}, part_kind::page},
         text_family::xml,
         [](std::string_view root) { return root == "xournal"; },
         nullptr,
         readXournal,
         nullptr},
        {{"inkml", "InkML", {".inkml", ".xml"}, part_kind::whole},
         text_family::xml,
         [](std::string_view root) { return localName(root) == "ink"; },
         nullptr,
         [](std::string_view text, const std::string& name, const read_options&) {
             return single("inkml", parseInkml(text, name));
         },
         nullptr},
        {{"quickdraw",
          "Quick, Draw! drawings (ndjson, or a JSON array)",
          {".ndjson", ".json"},
          part_kind::record},
         text_family::json,
         nullptr,
         isQuickDrawJson,
         nullptr,
         readQuickDrawJson,
         readQuickDrawNdjson},
        {{"tldraw", "tldraw drawing", {".tldr"}, part_kind::page},
         text_family::json,
         nullptr,
         isTldrawJson,
         nullptr,
         readTldraw,
         nullptr},
        {{"signature_pad", "signature_pad data (toData())", {".json"}, part_kind::whole},
         text_family::json,
         nullptr,
         isSignaturePadJson,
         nullptr,
         readSignaturePad,
         nullptr},
        {{"excalidraw", "Excalidraw scene", {".excalidraw"}, part_kind::whole},
         text_family::json,
         nullptr,
         isExcalidraw,
         nullptr,
         [](const json_value& root, const std::string& name, const read_options&) {
             // Uses the same reader as the json entry below; the separate entry gives the result
             // its own format name.
             return single("excalidraw", readJsonInkTree(root, name));
         }},
        {{"json", "ink JSON", {".json"}, part_kind::whole},
         text_family::json,
         nullptr,
         nullptr,
         nullptr,
         [](const json_value& root, const std::string& name, const read_options&) {
             // With no claim, this entry receives the roots that the other JSON entries turned
             // down, so the root may be anything that parsed.
             return single("json", readJsonInkTree(root, name));
         }},
    };
    return formats;
}

// XML whose root says what it is, though it is not ink.
const char* foreignXml(std::string_view root) {
    // Compares without the prefix, so "svg:svg" is recognised as well. Null means that the root is
    // none of these.
    const std::string_view local = localName(root);
    if (local == "svg") {
        return "an SVG image";
    }
    if (local == "html" || local == "HTML") {
        return "an HTML page";
    }
    if (local == "plist") {
        return "a property list";
    }
    return nullptr;
}

ink_file readXmlText(std::string_view text, const std::string& name, const read_options& options) {
    const std::string_view root = xmlRootName(text);
    const registered_format* fallback = nullptr;
    for (const registered_format& entry : registered()) {
        if (entry.family != text_family::xml) {
            continue;
        }
        if (entry.claimsXml(root)) {
            return entry.readXml(text, name, options);
        }
        // Remembered by name, because the InkML entry has a claim of its own. The last line of
        // this function uses the pointer untested, so an xml entry named "inkml" has to stay
        // registered.
        if (entry.format.name == "inkml") {
            fallback = &entry;
        }
    }
    // Asked after the claims have failed, so a registered format takes precedence over this list.
    if (const char* what = foreignXml(root)) {
        throw ink_file_error(name, "", std::string(what) + ", not ink");
    }
    // InkML's reader says what it found instead of <ink>, or why the text is not XML.
    return fallback->readXml(text, name, options);
}

ink_file readJsonTree(const json_tree& tree, const std::string& name, const read_options& options) {
    const json_value root = tree.root();
    const registered_format* fallback = nullptr;
    for (const registered_format& entry : registered()) {
        if (entry.family != text_family::json) {
            continue;
        }
        // A null claim must not be called. The entry is only noted, so it is used after the
        // remaining claims have failed, wherever it stands in the list; of two such entries the
        // later would win.
        if (entry.claimsJson == nullptr) {
            fallback = &entry;
        } else if (entry.claimsJson(root)) {
            return entry.readJson(root, name, options);
        }
    }
    return fallback->readJson(root, name, options);
}

ink_file readNdjsonText(std::string_view text, const std::string& name,
                        const read_options& options) {
    // No claim is asked here: the first entry with an ndjson reader gets the text, which makes a
    // second such entry unreachable.
    for (const registered_format& entry : registered()) {
        if (entry.readNdjson != nullptr) {
            return entry.readNdjson(text, name, options);
        }
    }
    throw ink_file_error(name, "", "JSON objects one a line, which no reader here takes");
}

// `container` names what the bytes came out of ("a gzip file"), for messages about its content.
ink_file readBytes(std::string_view bytes, const std::string& name, const read_options& options,
                   const std::string& container) {
    // Peels off one layer and calls itself on what was inside, so gzipped UTF-16 XML passes
    // through here three times. An empty container means the file's own bytes; once it is set, a
    // further gzip or zip layer is refused, which bounds the nesting.
    const sniffed kind = sniffBytes(bytes);
    // Always throws; the ink_file return type lets the cases below write "return refuse(...)". A
    // zip inside a gzip reads "a gzip file whose content is a zip archive, not ink".
    auto refuse = [&](const std::string& what) -> ink_file {
        throw ink_file_error(name, "",
                             container.empty()
                                 ? what + ", not ink"
                                 : container + " whose content is " + what + ", not ink");
    };
    switch (kind.kind) {
        case byte_kind::gzip:
            if (!container.empty()) {
                return refuse("another gzip file");
            }
            // The inflated bytes are a temporary that lives until the nested call returns, so the
            // view handed to it stays valid throughout.
            return readBytes(gunzip(bytes, name, maxInkFileBytes), name, options, "a gzip file");
        case byte_kind::zip: {
            if (!container.empty()) {
                return refuse("a zip archive");
            }
            // A Xournal++ package keeps its document in content.xml.
            const std::optional<std::string> content =
                unzipEntry(bytes, "content.xml", name, maxInkFileBytes);
            if (!content) {
                return refuse("a zip archive");
            }
            // The entry is sniffed afresh like a file of its own, so its name alone does not make
            // it XML.
            return readBytes(*content, name, options, "a zip archive");
        }
        case byte_kind::utf16le:
        case byte_kind::utf16be: {
            // The later steps work on UTF-8, so the text is converted before it is sniffed again.
            const std::string text = utf16ToUtf8(bytes, kind.kind == byte_kind::utf16be, name);
            // Just XML and JSON go on from here; UTF-16 text that sniffs as ndjson or plain text
            // is refused.
            if (sniffBytes(text).kind != byte_kind::xml &&
                sniffBytes(text).kind != byte_kind::json) {
                return refuse("UTF-16 text that is neither XML nor JSON");
            }
            // The container is passed on as it was: a change of encoding is not a layer, and
            // messages should still name the gzip or zip around it.
            return readBytes(text, name, options, container);
        }
        case byte_kind::foreign:
            return refuse(kind.what);
        case byte_kind::binary:
            if (!container.empty()) {
                throw ink_file_error(name, "",
                                     container +
                                         " whose content is not a Xournal++ document "
                                         "nor other ink");
            }
            return refuse("binary data of no format read here");
        case byte_kind::empty:
            throw ink_file_error(
                name, "",
                container.empty() ? "an empty file, no ink" : container + " with nothing in it");
        case byte_kind::xml:
            return readXmlText(bytes, name, options);
        case byte_kind::ndjson:
            return readNdjsonText(bytes, name, options);
        case byte_kind::text: {
            // JSON all the same when it parses (a lone number or string, which the JSON readers
            // refuse as they see fit); otherwise its syntax error would only mislead.
            std::optional<json_tree> tree;
            // The try covers the parse alone. An ink_file_error from readJsonTree further down has
            // to reach the caller with its own message, not be replaced by this one.
            try {
                tree.emplace(parseInkJsonText(bytes, name));
            } catch (const ink_file_error&) {
                return refuse("text that is neither JSON nor XML");
            }
            return readJsonTree(*tree, name, options);
        }
        // Goes to the parse after the switch, where a syntax error does reach the caller, since
        // these bytes looked like JSON.
        case byte_kind::json:
            break;
    }
    return readJsonTree(parseInkJsonText(bytes, name), name, options);
}

}  // namespace

const char* partNoun(part_kind kind) {
    switch (kind) {
        case part_kind::record:
            return "record";
        case part_kind::page:
            return "page";
        case part_kind::whole:
            break;
    }
    return "part";
}

const std::vector<ink_format>& inkFormats() {
    // Copies the public descriptions out of the registry once; callers get a reference to this
    // list without the claims and readers.
    static const std::vector<ink_format> formats = [] {
        std::vector<ink_format> list;
        for (const registered_format& entry : registered()) {
            list.push_back(entry.format);
        }
        return list;
    }();
    return formats;
}

std::string inkFormatTitles() {
    std::string titles;
    for (const ink_format& format : inkFormats()) {
        // The separator goes before each title but the first, so the text neither starts nor ends
        // with "; ".
        titles.append(titles.empty() ? "" : "; ").append(format.title);
    }
    return titles;
}

ink_file readInkParts(std::string_view bytes, const std::string& name,
                      const read_options& options) {
    // A reversed range is the caller's mistake, not the file's, hence std::invalid_argument and
    // not ink_file_error. Equal ends are accepted and ask for one part.
    if (options.parts && options.parts->last < options.parts->first) {
        throw std::invalid_argument("a part range whose last part comes before its first");
    }
    return readBytes(bytes, name, options, {});
}

// Narrows readInkParts to its first part. What went wrong in other parts, and the fact that more
// parts exist, is added to the document's warnings.
ink_document readInk(std::string_view bytes, const std::string& name, const read_options& options) {
    ink_file file = readInkParts(bytes, name, options);
    if (file.parts.empty()) {
        // Every part failed: the first fault is the file's.
        if (!file.faults.empty()) {
            throw file.faults.front();
        }
        throw ink_file_error(name, "", "no drawing in the file");
    }
    // Moves out the document only; the part itself stays in the list, and its number is still read
    // below.
    ink_document document = std::move(file.parts.front().document);
    // With one part read, faults no longer stop the call and become warnings.
    for (const ink_file_error& fault : file.faults) {
        document.warnings.push_back(fault.what());
    }
    // Three pages with the first one read give "3 pages in the file; page 1 is read" after the
    // name.
    if (file.partCount > 1) {
        const char* unit = file.kind == part_kind::page ? "page" : "record";
        document.warnings.push_back(name + ": " + std::to_string(file.partCount) + " " + unit +
                                    "s in the file; " + unit + " " +
                                    std::to_string(file.parts.front().number) + " is read");
    }
    return document;
}

// Guesses from the opening bytes alone, without unpacking or parsing, so the answer can differ
// from the kind the reader later reports. Anything undecided counts as whole.
part_kind likelyPartKind(std::string_view firstBytes) {
    const sniffed kind = sniffBytes(firstBytes);
    switch (kind.kind) {
        case byte_kind::gzip:
        case byte_kind::zip:
            return part_kind::page;
        case byte_kind::xml:
            // Compares the full name, as the xournal entry's claim does, so a prefixed root counts
            // as whole.
            return xmlRootName(firstBytes) == "xournal" ? part_kind::page : part_kind::whole;
        case byte_kind::ndjson:
            return part_kind::record;
        case byte_kind::json:
            // A plain text search, which misses a key that lies beyond the bytes given. It comes
            // before the search for "drawing", so text with both keys counts as pages.
            if (firstBytes.find("\"tldrawFileFormatVersion\"") != std::string_view::npos) {
                return part_kind::page;
            }
            return firstBytes.find("\"drawing\"") != std::string_view::npos ? part_kind::record
                                                                            : part_kind::whole;
        default:
            return part_kind::whole;
    }
}

ink_file readInkFileParts(const std::filesystem::path& path, const read_options& options) {
    // The file's text is a temporary that outlives the call it is passed to, and the path serves
    // as the name in messages.
    return readInkParts(readInkFileText(path), path.string(), options);
}

ink_document readInkFile(const std::filesystem::path& path, const read_options& options) {
    return readInk(readInkFileText(path), path.string(), options);
}

}  // namespace zarn::ink::host
