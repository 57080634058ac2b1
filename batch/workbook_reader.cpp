/*
 * Reads an .xlsx workbook from an open stream: libzip unpacks its parts, Expat parses them a chunk
 * at a time, and a handler for each kind of part keeps what matters. Opening settles what the file
 * is, then reads the relationships, the sheet list and the styles. Cells wait until a sheet is
 * asked for; the shared strings are read before the first one and kept. Rows go to the caller's
 * callback as they are parsed, so a sheet is not held whole. Every part passes the same size,
 * ratio and encryption checks, and the stream must stay open while the workbook is in use.
 */
#include "batch/workbook_reader.h"

#include <expat.h>
#include <zip.h>
#ifdef TALLIVO_LIBZIP_SONAME
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

namespace tallivo::batch {
namespace {

// libzip is loaded by its own name when the first workbook is opened, not
// with the program: with the libraries it brings (libcrypto the largest) it
// would cost every start of the windows and of the command about 1.6 MiB and
// the loader's time, for the few runs that read a workbook. Where it is
// linked in (Windows), the calls are taken as they are.
#define TALLIVO_LIBZIP_CALLS(CALL)                                                                 \
    CALL(zip_discard)                                                                              \
    CALL(zip_error_code_zip)                                                                       \
    CALL(zip_error_fini)                                                                           \
    CALL(zip_error_init)                                                                           \
    CALL(zip_error_set)                                                                            \
    CALL(zip_error_strerror)                                                                       \
    CALL(zip_error_to_data)                                                                        \
    CALL(zip_fclose)                                                                               \
    CALL(zip_file_strerror)                                                                        \
    CALL(zip_fopen_index)                                                                          \
    CALL(zip_fread)                                                                                \
    CALL(zip_get_error)                                                                            \
    CALL(zip_get_num_entries)                                                                      \
    CALL(zip_name_locate)                                                                          \
    CALL(zip_open_from_source)                                                                     \
    CALL(zip_source_free)                                                                          \
    CALL(zip_source_function_create)                                                               \
    CALL(zip_source_seek_compute_offset)                                                           \
    CALL(zip_stat_index)                                                                           \
    CALL(zip_stat_init)                                                                            \
    CALL(zip_strerror)

// One pointer for each name in the list above, of the type its declaration in zip.h has, so calls
// through it are checked as direct ones are. A function that is not in the list cannot be called
// this way: a new one has to be added there first.
struct ZipLibrary {
#define TALLIVO_DECLARE(name) decltype(&::name) name = nullptr;
    TALLIVO_LIBZIP_CALLS(TALLIVO_DECLARE)
#undef TALLIVO_DECLARE
    std::string error; // why it could not be loaded
};

// Loads on the first call and returns the same table afterwards, also to several threads, since a
// local static is made once. When the error is set, some or all of the pointers are null, so
// Workbook::open() looks at it before anything else here makes a libzip call.
const ZipLibrary& zip()
{
    static const ZipLibrary loaded = [] {
        ZipLibrary made;
#ifdef TALLIVO_LIBZIP_SONAME
        // Kept for the rest of the run: the next workbook finds it loaded.
        void* handle = dlopen(TALLIVO_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            made.error = std::string("ブックを読むライブラリを読み込めません: ") + dlerror();
            return made;
        }
#define TALLIVO_RESOLVE(name)                                                                      \
    made.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                         \
    if (!made.name) {                                                                              \
        made.error = "ブックを読むライブラリに " #name " がありません";                            \
        return made;                                                                               \
    }
#else
#define TALLIVO_RESOLVE(name) made.name = &::name;
#endif
        TALLIVO_LIBZIP_CALLS(TALLIVO_RESOLVE)
#undef TALLIVO_RESOLVE
        return made;
    }();
    return loaded;
}

// How much of a part is unpacked and parsed at a time, and so how often the progress callback is
// asked.
constexpr std::size_t kChunk = 1 << 16;

// Rounds up, so a part of a single byte is shown as 1 MiB and not as 0.
std::string mebibytes(std::uint64_t bytes)
{
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB";
}

WorkbookError failed(WorkbookFailure failure, std::string message)
{
    return {failure, std::move(message)};
}

constexpr std::string_view kSaveAgain =
    "表計算ソフトで .xlsx 形式か CSV 形式で保存し直してください";

// Seeks and sizes past 2 GiB on every platform.
bool seekTo(std::FILE* file, std::int64_t offset, int whence)
{
#ifdef _WIN32
    return _fseeki64(file, offset, whence) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), whence) == 0;
#endif
}

std::int64_t positionOf(std::FILE* file)
{
#ifdef _WIN32
    return _ftelli64(file);
#else
    return ftello(file);
#endif
}

// The open file as libzip reads it: the caller's stream, read in place and
// never closed here.
class FileSource {
public:
    explicit FileSource(std::FILE* file) : m_file(file) { zip().zip_error_init(&m_error); }
    ~FileSource() { zip().zip_error_fini(&m_error); }

    // libzip's source callback. `state` is the object given to zip_source_function_create(), which
    // therefore has to outlive the archive; Parts sees to that by owning both.
    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd)
    {
        return static_cast<FileSource*>(state)->command(data, length, cmd);
    }

    std::uint64_t size() const { return m_size; }
    bool readFailed() const { return m_readFailed; }

    // Leaves the stream at its start, from where open() then reads the signature. The size taken
    // here is the end of the file for all later reads.
    bool measure()
    {
        if (!seekTo(m_file, 0, SEEK_END))
            return false;
        const std::int64_t end = positionOf(m_file);
        if (end < 0 || !seekTo(m_file, 0, SEEK_SET))
            return false;
        m_size = std::uint64_t(end);
        return true;
    }

private:
    // Answers libzip's requests as if the stream were a file with a position of its own. A failure
    // leaves its code in m_error, which libzip fetches with ZIP_SOURCE_ERROR, and returns -1.
    zip_int64_t command(void* data, zip_uint64_t length, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            m_offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            if (m_offset >= m_size)
                return 0;
            const std::uint64_t wanted = std::min<std::uint64_t>(length, m_size - m_offset);
            // Seeks before each read because the position libzip knows is m_offset and not the
            // stream's, which is shared with open() and the caller.
            if (!seekTo(m_file, std::int64_t(m_offset), SEEK_SET))
                return systemError();
            const std::size_t got = std::fread(data, 1, std::size_t(wanted), m_file);
            if (got == 0 && std::ferror(m_file))
                return systemError();
            m_offset += got;
            return zip_int64_t(got);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            if (length < sizeof(zip_stat_t)) {
                zip().zip_error_set(&m_error, ZIP_ER_INVAL, 0);
                return -1;
            }
            auto* stat = static_cast<zip_stat_t*>(data);
            zip().zip_stat_init(stat);
            stat->size = m_size;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip().zip_error_to_data(&m_error, data, length);
        // Nothing to free: Parts owns this object and the caller owns the stream.
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t to =
                zip().zip_source_seek_compute_offset(m_offset, m_size, data, length, &m_error);
            if (to < 0)
                return -1;
            m_offset = zip_uint64_t(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return zip_int64_t(m_offset);
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_SEEKABLE;
        default:
            zip().zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    // Called while errno still holds the failed call's value. The flag stays set, and is how
    // open() and readPart() tell a file that cannot be read from an archive that is damaged.
    zip_int64_t systemError()
    {
        m_readFailed = true;
        zip().zip_error_set(&m_error, ZIP_ER_READ, errno);
        return -1;
    }

    std::FILE* m_file;
    zip_error_t m_error;
    std::uint64_t m_size = 0;
    std::uint64_t m_offset = 0;
    bool m_readFailed = false;
};

// An element's name without its namespace prefix ("x:row" is "row"):
// spreadsheets write the same elements with and without one.
std::string_view localName(const XML_Char* name)
{
    std::string_view text(name);
    const std::size_t colon = text.rfind(':');
    return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

// The first attribute of that name, its prefix ignored, so that r:id is found as id; null when
// there is none. Expat passes names and values in turn, ended by a null, hence the step of two.
const XML_Char* attribute(const XML_Char** attributes, std::string_view name)
{
    for (const XML_Char** a = attributes; *a; a += 2) {
        if (localName(a[0]) == name)
            return a[1];
    }
    return nullptr;
}

bool isTrue(const XML_Char* value)
{
    return value && (std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0);
}

// What a part's XML is read into.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void start(std::string_view name, const XML_Char** attributes) = 0;
    virtual void end(std::string_view name) = 0;
    // Text is asked for only while collecting() says so.
    virtual bool collecting() const { return false; }
    // May be called several times for one run of text, as Expat splits it where it likes, for
    // instance at the end of a chunk. A handler has to append, and use the text only when the
    // element ends.
    virtual void text(std::string_view) {}
    // A problem the handler found in the content (a bad cell reference): the
    // parse stops and the part is refused with it.
    std::optional<WorkbookError> problem;
    // Set when the caller gave up and the content is not to blame: the parse ends the same way,
    // but readPart() then reports no error.
    bool stopped = false; // by the handler's caller (cancelled)
};

// Expat over a part, fed a chunk at a time, with no document type allowed:
// a DTD is the one way XML expands entities.
class XmlParser {
public:
    explicit XmlParser(XmlHandler& handler)
        : m_handler(handler), m_parser(XML_ParserCreate("UTF-8"))
    {
        if (!m_parser)
            return;
        // `this` is handed to Expat as user data, so the parser has to stay where it is; copying
        // is ruled out below for that reason.
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &XmlParser::onStart, &XmlParser::onEnd);
        XML_SetCharacterDataHandler(m_parser, &XmlParser::onText);
        XML_SetStartDoctypeDeclHandler(m_parser, &XmlParser::onDoctype);
        XML_SetEntityDeclHandler(m_parser, &XmlParser::onEntity);
        XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }
    ~XmlParser()
    {
        if (m_parser)
            XML_ParserFree(m_parser);
    }
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    bool ready() const { return m_parser != nullptr; }
    bool doctype() const { return m_doctype; }

    // Expat's own buffer, so that a part is unpacked straight into it.
    void* buffer(std::size_t length) { return XML_GetBuffer(m_parser, int(length)); }
    // False when the XML is not well formed or the handler stopped it.
    bool parseBuffer(std::size_t length, bool last)
    {
        return XML_ParseBuffer(m_parser, int(length), last) == XML_STATUS_OK;
    }

    std::string error() const
    {
        return std::string(XML_ErrorString(XML_GetErrorCode(m_parser))) + " (" +
               std::to_string(XML_GetCurrentLineNumber(m_parser)) + " 行目)";
    }

private:
    // XML_FALSE makes the stop final, so the parse call in progress returns an error. Expat may
    // still deliver a callback that belongs to the current element, such as the end of an empty
    // one, and handlers have to bear that.
    void stop() { XML_StopParser(m_parser, XML_FALSE); }

    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        auto* parser = static_cast<XmlParser*>(self);
        parser->m_handler.start(localName(name), attributes);
        if (parser->m_handler.problem || parser->m_handler.stopped)
            parser->stop();
    }
    static void XMLCALL onEnd(void* self, const XML_Char* name)
    {
        auto* parser = static_cast<XmlParser*>(self);
        parser->m_handler.end(localName(name));
        if (parser->m_handler.problem || parser->m_handler.stopped)
            parser->stop();
    }
    static void XMLCALL onText(void* self, const XML_Char* text, int length)
    {
        auto* parser = static_cast<XmlParser*>(self);
        if (parser->m_handler.collecting())
            parser->m_handler.text(std::string_view(text, std::size_t(length)));
    }
    // Called at the start of the declaration, before any entity declared inside it is read.
    // m_doctype lets readPart() name the reason instead of a syntax error.
    static void XMLCALL onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*,
                                  int)
    {
        auto* parser = static_cast<XmlParser*>(self);
        parser->m_doctype = true;
        parser->stop();
    }
    static void XMLCALL onEntity(void* self, const XML_Char*, int, const XML_Char*, int,
                                 const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        auto* parser = static_cast<XmlParser*>(self);
        parser->m_doctype = true;
        parser->stop();
    }

    XmlHandler& m_handler;
    XML_Parser m_parser;
    bool m_doctype = false;
};

// --- the parts ----------------------------------------------------------------

struct Relationship {
    std::string type; // the last segment of the type's URI: "worksheet", "styles", ...
    std::string target;
};

// "xl/workbook.xml" and "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml".
std::string resolvePartName(const std::string& source, std::string_view target)
{
    std::string base;
    // A target that starts with a slash counts from the root of the package and ignores the
    // source's folder.
    if (!target.empty() && target.front() == '/') {
        target.remove_prefix(1);
    } else {
        const std::size_t slash = source.rfind('/');
        if (slash != std::string::npos)
            base = source.substr(0, slash + 1);
    }
    // Parts are looked up by plain name, so . and .. are resolved here: from xl/workbook.xml,
    // ../docs/a.xml gives docs/a.xml. A .. above the root is dropped, and so are empty segments. A
    // backslash counts as a separator as well.
    std::vector<std::string> segments;
    const std::string joined = base + std::string(target);
    for (std::size_t begin = 0; begin <= joined.size();) {
        std::size_t end = joined.find_first_of("/\\", begin);
        if (end == std::string::npos)
            end = joined.size();
        const std::string segment = joined.substr(begin, end - begin);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        begin = end + 1;
    }
    std::string name;
    for (const std::string& segment : segments)
        name += (name.empty() ? "" : "/") + segment;
    return name;
}

// The relationships part of a part: "xl/_rels/workbook.xml.rels".
std::string relationshipsOf(const std::string& part)
{
    // An empty part stands for the package itself and gives _rels/.rels, where readDirectory()
    // starts.
    const std::size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + file + ".rels";
}

class RelationshipsHandler final : public XmlHandler {
public:
    explicit RelationshipsHandler(std::map<std::string, Relationship>& out) : m_out(out) {}

    void start(std::string_view name, const XML_Char** attributes) override
    {
        if (name != "Relationship")
            return;
        const XML_Char* id = attribute(attributes, "Id");
        const XML_Char* type = attribute(attributes, "Type");
        const XML_Char* target = attribute(attributes, "Target");
        const XML_Char* mode = attribute(attributes, "TargetMode");
        // External targets are links out of the package, such as web addresses, with no part to
        // look up.
        if (!id || !type || !target || (mode && std::strcmp(mode, "External") == 0))
            return;
        std::string_view kind(type);
        // Only the last segment is kept, so the same kind of part is recognised whichever
        // namespace its type is written in. Without a slash rfind() gives npos, which the + 1
        // wraps to 0, and the whole type is kept.
        kind = kind.substr(kind.rfind('/') + 1);
        m_out[id] = {std::string(kind), target};
    }
    void end(std::string_view) override {}

private:
    std::map<std::string, Relationship>& m_out;
};

struct SheetEntry {
    WorkbookSheet sheet;
    std::string relationship;
};

class WorkbookHandler final : public XmlHandler {
public:
    void start(std::string_view name, const XML_Char** attributes) override
    {
        if (name == "workbookPr") {
            date1904 = isTrue(attribute(attributes, "date1904"));
        } else if (name == "sheet") {
            const XML_Char* sheetName = attribute(attributes, "name");
            const XML_Char* id = attribute(attributes, "id");
            const XML_Char* state = attribute(attributes, "state");
            SheetEntry entry;
            entry.sheet.name = sheetName ? sheetName : "";
            entry.sheet.hidden = state && std::strcmp(state, "visible") != 0;
            entry.relationship = id ? id : "";
            sheets.push_back(std::move(entry));
        }
    }
    void end(std::string_view) override {}

    bool date1904 = false;
    std::vector<SheetEntry> sheets;
};

// Reads an unsigned whole number and gives the fallback for anything else, also for an empty
// value, a sign or a space. The bound is tested before each digit is added, so the largest result
// is 1000000009, which still fits an int.
int numberAttribute(const XML_Char* value, int fallback)
{
    if (!value || !*value)
        return fallback;
    long number = 0;
    for (const char* c = value; *c; ++c) {
        if (*c < '0' || *c > '9' || number > 100000000)
            return fallback;
        number = number * 10 + (*c - '0');
    }
    return int(number);
}

// The cell formats' number formats, as dates or not.
class StylesHandler final : public XmlHandler {
public:
    void start(std::string_view name, const XML_Char** attributes) override
    {
        if (name == "numFmt") {
            const XML_Char* code = attribute(attributes, "formatCode");
            const int id = numberAttribute(attribute(attributes, "numFmtId"), -1);
            if (id >= 0 && code)
                m_ownFormats[id] = dateFormatOf(code);
        } else if (name == "cellXfs") {
            // Only the xf elements in cellXfs count, as a cell's style is an index into these;
            // cellStyleXfs holds elements of the same name that would shift the numbering.
            m_inCellFormats = true;
        } else if (name == "xf" && m_inCellFormats) {
            m_formatIds.push_back(numberAttribute(attribute(attributes, "numFmtId"), 0));
        }
    }
    void end(std::string_view name) override
    {
        if (name == "cellXfs")
            m_inCellFormats = false;
    }

    // Looks the formats up after the whole part has been read, so it does not matter where in it
    // the number formats stand. A format of the file's own wins over the built-in one of the same
    // id.
    std::vector<DateFormat> dateFormats() const
    {
        std::vector<DateFormat> formats;
        formats.reserve(m_formatIds.size());
        for (int id : m_formatIds) {
            const auto own = m_ownFormats.find(id);
            formats.push_back(own != m_ownFormats.end() ? own->second : builtInDateFormat(id));
        }
        return formats;
    }

private:
    std::map<int, DateFormat> m_ownFormats;
    std::vector<int> m_formatIds;
    bool m_inCellFormats = false;
};

// Shared strings, one pool of text with where each ends.
struct SharedStrings {
    std::string pool;
    std::vector<std::size_t> ends;

    std::size_t size() const { return ends.size(); }
    // The caller checks the index first. For ab, an empty string and c the ends are 2, 2 and 3, so
    // item 1 runs from 2 to 2. The view points into the pool and holds only until the pool
    // changes.
    std::string_view at(std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(pool).substr(begin, ends[i] - begin);
    }
};

// The text of a string item (a shared string, an inline string): its <t>,
// or its runs' <t>s joined; the phonetic runs (ふりがな, <rPh>) left out.
class StringItemText {
public:
    void start(std::string_view name)
    {
        if (name == "rPh")
            ++m_phonetic;
        else if (name == "t" && m_phonetic == 0)
            m_inText = true;
    }
    void end(std::string_view name)
    {
        if (name == "rPh" && m_phonetic > 0)
            --m_phonetic;
        else if (name == "t")
            m_inText = false;
    }
    bool collecting() const { return m_inText; }
    void reset()
    {
        m_phonetic = 0;
        m_inText = false;
    }

private:
    int m_phonetic = 0;
    bool m_inText = false;
};

class SharedStringsHandler final : public XmlHandler {
public:
    explicit SharedStringsHandler(SharedStrings& out) : m_out(out) {}

    void start(std::string_view name, const XML_Char**) override
    {
        if (name == "si") {
            m_inItem = true;
            m_item.clear();
            m_text.reset();
        } else if (m_inItem) {
            m_text.start(name);
        }
    }
    void end(std::string_view name) override
    {
        if (name == "si") {
            // Decoded only when the item is complete, since an escape may arrive in two pieces of
            // text. An empty item adds an end all the same: cells refer to strings by position,
            // and a skipped one would move all that follow.
            decodeEscapedCharacters(m_item);
            m_out.pool += m_item;
            m_out.ends.push_back(m_out.pool.size());
            m_inItem = false;
        } else if (m_inItem) {
            m_text.end(name);
        }
    }
    bool collecting() const override { return m_inItem && m_text.collecting(); }
    void text(std::string_view text) override { m_item.append(text); }

private:
    SharedStrings& m_out;
    std::string m_item;
    StringItemText m_text;
    bool m_inItem = false;
};

// --- the OLE container: an old .xls, or an encrypted workbook -------------------

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint16_t le16(const unsigned char* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

// The names of the streams in a compound file's directory, read as far as
// they can be; empty when the file is not one.
std::vector<std::string> oleStreamNames(std::FILE* file, std::uint64_t fileSize)
{
    std::vector<std::string> names;
    unsigned char header[512];
    if (!seekTo(file, 0, SEEK_SET) || std::fread(header, 1, sizeof header, file) != sizeof header)
        return names;
    const unsigned shift = le16(header + 0x1E);
    if (shift != 9 && shift != 12)
        return names;
    const std::uint64_t sectorSize = std::uint64_t(1) << shift;
    const std::uint64_t sectors = fileSize / sectorSize; // an upper bound on any chain
    // Sector 0 comes after the header, which takes up one sector, hence the + 1: with 512-byte
    // sectors, sector 2 starts at 1536. False when the number lies past the file or the read falls
    // short.
    auto readSector = [&](std::uint32_t sector, std::vector<unsigned char>& out) {
        out.resize(std::size_t(sectorSize));
        const std::uint64_t offset = (std::uint64_t(sector) + 1) * sectorSize;
        return sector < sectors && seekTo(file, std::int64_t(offset), SEEK_SET) &&
               std::fread(out.data(), 1, out.size(), file) == out.size();
    };
    // The allocation table, from the sectors the header lists (enough for the
    // directory of any workbook: 109 of them map 7 MiB or more).
    std::vector<std::uint32_t> table;
    std::vector<unsigned char> sector;
    const std::uint32_t tableSectors = std::min<std::uint32_t>(le32(header + 0x2C), 109);
    for (std::uint32_t i = 0; i < tableSectors; ++i) {
        if (!readSector(le32(header + 0x4C + 4 * i), sector))
            break;
        for (std::size_t at = 0; at + 4 <= sector.size(); at += 4)
            table.push_back(le32(sector.data() + at));
    }
    std::uint32_t next = le32(header + 0x30);
    // Follows the directory's chain through the table. The marker that ends a chain is larger than
    // any table read here and so ends the loop; the count of hops ends a chain that leads back
    // into itself.
    for (std::uint64_t hops = 0; hops < sectors && next < table.size(); ++hops) {
        if (!readSector(next, sector))
            break;
        for (std::size_t at = 0; at + 128 <= sector.size(); at += 128) {
            // An entry takes 128 bytes: up to 64 of name in UTF-16, then the name's length in
            // bytes.
            const std::size_t length = std::min<std::size_t>(le16(sector.data() + at + 0x40), 64);
            std::string name;
            for (std::size_t c = 0; c + 2 <= length; c += 2) {
                const std::uint16_t unit = le16(sector.data() + at + c);
                if (unit == 0)
                    break;
                name.push_back(unit < 0x80 ? char(unit) : '?');
            }
            if (!name.empty())
                names.push_back(std::move(name));
        }
        next = table[next];
    }
    return names;
}

// Only picks the reason: a compound file is refused whatever it holds, and one without any of the
// streams looked for is refused as no workbook.
WorkbookError oleRefusal(std::FILE* file, std::uint64_t size)
{
    const std::vector<std::string> names = oleStreamNames(file, size);
    // Names are compared without regard to case, byte by byte, which is enough because
    // oleStreamNames() returns ASCII only.
    auto has = [&](std::string_view wanted) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return name.size() == wanted.size() &&
                   std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
                       return std::tolower(static_cast<unsigned char>(a)) ==
                              std::tolower(static_cast<unsigned char>(b));
                   });
        });
    };
    if (has("EncryptedPackage"))
        return failed(WorkbookFailure::Encrypted,
                      "パスワードで保護されたブックは読めません。表計算ソフトでパスワードを外して"
                      "保存し直してください");
    if (has("Workbook") || has("Book"))
        return failed(WorkbookFailure::OldFormat,
                      "Excel 97-2003 形式 (.xls) のブックは読めません。" + std::string(kSaveAgain));
    return failed(WorkbookFailure::NotAWorkbook,
                  "Excel のブックではありません (Office の古い形式のファイルです)。" +
                      std::string(kSaveAgain));
}

} // namespace

// Works on as few bytes as there are: a shorter view cannot equal a signature and gives Other. The
// second zip signature is that of an archive without entries, which is let in here and left to the
// later steps to refuse.
FileSignature fileSignature(std::string_view bytes)
{
    if (bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4) ||
        bytes.substr(0, 4) == std::string_view("PK\x05\x06", 4))
        return FileSignature::Zip;
    if (bytes.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return FileSignature::Ole;
    return FileSignature::Other;
}

// Null for the kinds that can be taken as they are; for the others, what the cell is, in the words
// of a message. There is no default case, so that a compiler can warn when a kind is added and not
// handled here.
const char* cellKindProblem(CellKind kind)
{
    switch (kind) {
    case CellKind::Date:
        return "日付・時刻のセル";
    case CellKind::Boolean:
        return "TRUE/FALSE のセル";
    case CellKind::Error:
        return "エラー値のセル";
    case CellKind::Formula:
        return "計算結果が保存されていない数式のセル "
               "(表計算ソフトで開いて保存し直すと結果が入ります)";
    case CellKind::Empty:
    case CellKind::Text:
    case CellKind::Number:
        break;
    }
    return nullptr;
}

std::string cellLocation(std::string_view fileName, std::string_view sheetName, int column,
                         long row)
{
    return std::string(fileName) + " [" + std::string(sheetName) + "] " +
           cellReference(column, row);
}

// --- the workbook -----------------------------------------------------------------

struct Workbook::Parts {
    WorkbookLimits limits;
    std::unique_ptr<FileSource> source;
    zip_t* archive = nullptr;
    std::vector<WorkbookSheet> sheets;
    // Runs parallel to `sheets`, index by index, with an empty name where a sheet's relationship
    // was not found.
    std::vector<std::string> sheetParts; // each sheet's part name
    std::string sharedStringsPart;
    std::vector<DateFormat> dateFormats; // by cell format
    bool date1904 = false;
    bool sharedStringsRead = false;
    SharedStrings sharedStrings;

    // The archive is closed in the body, before the members go, because libzip may still call the
    // source while it closes. zip_discard() drops the archive without writing to it.
    ~Parts()
    {
        if (archive)
            zip().zip_discard(archive);
    }

    // Streams a part through `handler`, within the limits. `limit` bounds
    // what it unpacks to; `progress` is told of the bytes done.
    WorkbookError readPart(const std::string& name, XmlHandler& handler, std::uint64_t limit,
                           const std::function<bool(std::uint64_t, std::uint64_t)>& progress = {})
    {
        const zip_int64_t index = zip().zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
        if (index < 0)
            return failed(WorkbookFailure::Corrupt, "ブックに " + name + " がありません");
        zip_stat_t stat;
        zip().zip_stat_init(&stat);
        if (zip().zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0)
            return corrupt(name, zip().zip_strerror(archive));
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            return failed(WorkbookFailure::Encrypted,
                          "暗号化された部分 (" + name + ") があるブックは読めません");
        // An unknown size counts as 0, so the first byte unpacked exceeds it and the part is
        // refused.
        const std::uint64_t size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        const std::uint64_t packed = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
        if (size > limit)
            return failed(WorkbookFailure::TooLarge, "展開すると大きすぎるブックです (" + name +
                                                         ": " + mebibytes(size) + "、上限 " +
                                                         mebibytes(limit) + ")");
        // The ratio is looked at only above a certain size, since small parts of repeated text
        // pack very well by nature. The max() avoids a division by a packed size of 0.
        if (size > limits.ratioFreeBytes &&
            size / std::max<std::uint64_t>(packed, 1) > limits.ratio)
            return failed(WorkbookFailure::TooLarge,
                          "圧縮率が異常に高いブックです (" + name + ": " + mebibytes(size) +
                              " が " + std::to_string(packed) +
                              " バイトに圧縮されています)。zip 爆弾のおそれがあるため読みません");

        zip_file_t* file = zip().zip_fopen_index(archive, zip_uint64_t(index), 0);
        if (!file) {
            if (zip().zip_error_code_zip(zip().zip_get_error(archive)) == ZIP_ER_NOPASSWD)
                return failed(WorkbookFailure::Encrypted,
                              "暗号化された部分 (" + name + ") があるブックは読めません");
            return corrupt(name, zip().zip_strerror(archive));
        }
        // From here on each failure leaves the loop by break and not by return, so that the entry
        // is closed once, at the end.
        XmlParser parser(handler);
        WorkbookError error;
        std::uint64_t done = 0;
        for (;;) {
            if (!parser.ready()) {
                error = failed(WorkbookFailure::Unreadable, "XML を読む用意ができません");
                break;
            }
            void* buffer = parser.buffer(kChunk);
            if (!buffer) {
                error = failed(WorkbookFailure::Unreadable, "XML を読むメモリがありません");
                break;
            }
            const zip_int64_t got = zip().zip_fread(file, buffer, kChunk);
            if (got < 0) {
                error = source->readFailed()
                            ? failed(WorkbookFailure::Unreadable,
                                     std::string("ファイルを読めません: ") + std::strerror(errno))
                            : corrupt(name, zip().zip_file_strerror(file));
                break;
            }
            done += std::uint64_t(got);
            // The directory's size is what the limits were checked against:
            // a part that unpacks to more lies about itself.
            if (done > size) {
                error = corrupt(name, "展開した大きさが目録と違います");
                break;
            }
            // A read of nothing is the end of the part, and it is still passed to the parser as
            // the last piece: only then does Expat report elements that were left open.
            const bool last = got == 0;
            if (!parser.parseBuffer(std::size_t(got), last)) {
                // A stopped parse looks like any other failure to Expat, so its own message comes
                // last, after the reasons the callbacks recorded. When the handler was stopped on
                // request, the error stays empty.
                if (parser.doctype())
                    error = failed(WorkbookFailure::Unsafe, "XML に文書型宣言 (DTD) がある部分 (" +
                                                                name + ") は安全のため読みません");
                else if (handler.problem)
                    error = *handler.problem;
                else if (!handler.stopped)
                    error = corrupt(name, "XML が壊れています: " + parser.error());
                break;
            }
            if (last)
                break;
            if (progress && !progress(done, size)) {
                // Marks the stop on the handler, which is how readSheet() learns of it, as the
                // returned error is empty.
                handler.stopped = true;
                break;
            }
        }
        zip().zip_fclose(file);
        return error;
    }

    static WorkbookError corrupt(const std::string& part, const std::string& why)
    {
        return failed(WorkbookFailure::Corrupt, "ブックが壊れています (" + part + ": " + why +
                                                    ")。" + std::string(kSaveAgain));
    }

    WorkbookError readRelationships(const std::string& part,
                                    std::map<std::string, Relationship>& out)
    {
        const std::string name = relationshipsOf(part);
        // A part without relationships is no error: the map stays as it was and the caller goes on
        // with what it has.
        if (zip().zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE) < 0)
            return {};
        RelationshipsHandler handler(out);
        return readPart(name, handler, limits.otherPartBytes);
    }

    bool hasPart(const std::string& name) const
    {
        return zip().zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE) >= 0;
    }

    WorkbookError readDirectory()
    {
        // The number of entries is bounded before any part is read. A negative count is the
        // library's error value and is refused the same way.
        const zip_int64_t entries = zip().zip_get_num_entries(archive, 0);
        if (entries < 0 || std::uint64_t(entries) > limits.entries)
            return failed(WorkbookFailure::TooLarge,
                          "部分の数が多すぎるブックです (" + std::to_string(entries) + ")");
        std::map<std::string, Relationship> packageRels;
        if (WorkbookError error = readRelationships("", packageRels))
            return error;
        std::string workbookPart;
        for (const auto& [id, rel] : packageRels) {
            if (rel.type == "officeDocument")
                workbookPart = resolvePartName("", rel.target);
        }
        if (workbookPart.empty() && hasPart("xl/workbook.xml"))
            workbookPart = "xl/workbook.xml";
        // Without a workbook part, what else the archive holds decides the message: a binary
        // workbook and an OpenDocument table are told apart from a zip of something else.
        if (workbookPart.empty() || !hasPart(workbookPart)) {
            if (hasPart("xl/workbook.bin") ||
                (!workbookPart.empty() && workbookPart.size() > 4 &&
                 workbookPart.compare(workbookPart.size() - 4, 4, ".bin") == 0))
                return failed(WorkbookFailure::OldFormat,
                              "Excel バイナリ形式 (.xlsb) のブックは読めません。" +
                                  std::string(kSaveAgain));
            if (hasPart("content.xml") && hasPart("mimetype"))
                return failed(WorkbookFailure::OldFormat,
                              "OpenDocument 形式 (.ods) の表は読めません。" +
                                  std::string(kSaveAgain));
            return failed(WorkbookFailure::NotAWorkbook,
                          "Excel のブック (.xlsx) ではありません (zip の中にブックがありません)");
        }
        // A binary workbook may also be named by its relationship and present; the part is not
        // XML, so it is refused before the parser sees it.
        if (workbookPart.size() > 4 &&
            workbookPart.compare(workbookPart.size() - 4, 4, ".bin") == 0)
            return failed(WorkbookFailure::OldFormat,
                          "Excel バイナリ形式 (.xlsb) のブックは読めません。" +
                              std::string(kSaveAgain));

        WorkbookHandler book;
        if (WorkbookError error = readPart(workbookPart, book, limits.otherPartBytes))
            return error;
        date1904 = book.date1904;
        std::map<std::string, Relationship> rels;
        if (WorkbookError error = readRelationships(workbookPart, rels))
            return error;
        std::string stylesPart;
        for (const auto& [id, rel] : rels) {
            if (rel.type == "sharedStrings")
                sharedStringsPart = resolvePartName(workbookPart, rel.target);
            else if (rel.type == "styles")
                stylesPart = resolvePartName(workbookPart, rel.target);
        }
        for (SheetEntry& entry : book.sheets) {
            const auto rel = rels.find(entry.relationship);
            std::string part;
            if (rel != rels.end()) {
                entry.sheet.worksheet = rel->second.type == "worksheet";
                part = resolvePartName(workbookPart, rel->second.target);
            } else {
                entry.sheet.worksheet = false; // a dialog or macro sheet, or a broken link
            }
            // A sheet that cannot be read stays in the list with its flag cleared, so that names
            // and numbers in findSheet() still match the workbook's own order.
            sheets.push_back(entry.sheet);
            sheetParts.push_back(part);
        }
        if (!stylesPart.empty() && hasPart(stylesPart)) {
            StylesHandler styles;
            if (WorkbookError error = readPart(stylesPart, styles, limits.otherPartBytes))
                return error;
            dateFormats = styles.dateFormats();
        }
        return {};
    }

    WorkbookError readSharedStrings()
    {
        if (sharedStringsRead)
            return {};
        // An earlier attempt that failed may have left some strings behind; they are cleared so
        // that the positions start from 0 again.
        sharedStrings = {};
        if (!sharedStringsPart.empty() && hasPart(sharedStringsPart)) {
            SharedStringsHandler handler(sharedStrings);
            if (WorkbookError error =
                    readPart(sharedStringsPart, handler, limits.sharedStringBytes))
                return error;
        }
        // Reached after a complete read, or when there is no such part; in the second case a cell
        // that refers to a shared string is refused by endCell().
        sharedStringsRead = true;
        return {};
    }
};

namespace {

// A worksheet's rows as records of cells.
class SheetHandler final : public XmlHandler {
public:
    // Keeps references to all it is given but the date flag, so these have to outlive the parse.
    // The results go into `reading` as the rows pass.
    SheetHandler(const SharedStrings& strings, const std::vector<DateFormat>& dateFormats,
                 bool date1904, const std::string& sheetName, const WorksheetEvents& events,
                 WorksheetReading& reading)
        : m_strings(strings), m_dateFormats(dateFormats), m_date1904(date1904),
          m_sheetName(sheetName), m_events(events), m_reading(reading)
    {
    }

    void start(std::string_view name, const XML_Char** attributes) override
    {
        // Inside a cell only its own children matter, and elements of the same names elsewhere in
        // the sheet are not mistaken for them. The flags tell endCell() what was there: a v
        // element without text still sets m_hasValue.
        if (m_inCell) {
            if (name == "v") {
                m_inValue = true;
                m_hasValue = true;
            } else if (name == "f") {
                m_hasFormula = true;
            } else if (name == "is") {
                m_inInline = true;
                m_hasValue = true;
                m_inlineText.reset();
            } else if (m_inInline) {
                m_inlineText.start(name);
            }
            return;
        }
        if (name == "c") {
            startCell(attributes);
        } else if (name == "row") {
            startRow(attributes);
        } else if (name == "dimension") {
            if (const XML_Char* ref = attribute(attributes, "ref"))
                readDimension(ref);
        } else if (name == "mergeCell") {
            if (const XML_Char* ref = attribute(attributes, "ref"))
                readMerge(ref);
        }
    }

    void end(std::string_view name) override
    {
        if (m_inCell) {
            if (name == "c") {
                endCell();
            } else if (name == "v") {
                m_inValue = false;
            } else if (name == "is") {
                m_inInline = false;
            } else if (m_inInline) {
                m_inlineText.end(name);
            }
            return;
        }
        if (name == "row")
            endRow();
    }

    bool collecting() const override
    {
        // A cell's value is the text of its v element, or of the t elements of an inline string;
        // the text of a formula is not collected.
        return m_inValue || (m_inInline && m_inlineText.collecting());
    }
    void text(std::string_view text) override { m_value.append(text); }

private:
    void refuse(std::string why)
    {
        // The first problem is kept, as Expat may call the handler once more after the stop and a
        // later message would hide the cause.
        if (!problem)
            problem =
                failed(WorkbookFailure::Corrupt, "ブックが壊れています ([" + m_sheetName + "] " +
                                                     why + ")。" + std::string(kSaveAgain));
    }

    void readDimension(std::string_view ref)
    {
        // Without a colon the range is one cell and both corners are read from the same text:
        // substr() up to npos takes it whole.
        const std::size_t colon = ref.find(':');
        const std::optional<CellPosition> first = readCellReference(ref.substr(0, colon));
        const std::optional<CellPosition> last =
            readCellReference(colon == std::string_view::npos ? ref : ref.substr(colon + 1));
        if (first && last && first->row > 0 && last->row > 0)
            m_reading.dimension = CellRange{*first, *last};
        // A used range wider than any table is taken for what it is: a
        // writer's guess, not the table's width.
        constexpr int kWidestPadding = 1024;
        // The width pads the rows in endRow(). The dimension stands before the rows in a
        // worksheet, so it is known by the time the first one ends.
        if (last && last->column <= kWidestPadding)
            m_dimensionWidth = last->column;
    }

    void readMerge(std::string_view ref)
    {
        const std::size_t colon = ref.find(':');
        const std::optional<CellPosition> first = readCellReference(ref.substr(0, colon));
        const std::optional<CellPosition> last =
            readCellReference(colon == std::string_view::npos ? ref : ref.substr(colon + 1));
        // The merged ranges stand after the rows in a worksheet, so the list is complete only once
        // the sheet has been read, too late for the record callback.
        if (first && last && first->row > 0 && last->row > 0)
            m_reading.merged.push_back({*first, *last});
    }

    void startRow(const XML_Char** attributes)
    {
        // Row numbers are optional in the file; a row without one follows the last. Rows may be
        // left out, so gaps are allowed, but a number that repeats or goes back is refused: after
        // row 5, row 9 is fine and another row 5 is not.
        long row = m_row + 1;
        if (const XML_Char* r = attribute(attributes, "r")) {
            const int number = numberAttribute(r, -1);
            if (number < 1 || number > kWorkbookMaxRow) {
                refuse("行番号 " + std::string(r));
                return;
            }
            row = number;
        }
        if (row <= m_row) {
            refuse("行 " + std::to_string(row) + " が前の行より前にあります");
            return;
        }
        if (row > kWorkbookMaxRow) {
            refuse("行 " + std::to_string(row));
            return;
        }
        m_row = row;
        m_inRow = true;
        m_column = 0;
        m_record.row = row;
        m_record.cells.clear();
        m_record.kinds.clear();
        m_blank = true;
    }

    void startCell(const XML_Char** attributes)
    {
        if (!m_inRow) { // a cell outside a row: none of any sheet
            refuse("行の外にあるセル");
            return;
        }
        const XML_Char* r = nullptr;
        const XML_Char* type = nullptr;
        const XML_Char* style = nullptr;
        for (const XML_Char** a = attributes; *a; a += 2) {
            const std::string_view name = localName(a[0]);
            if (name == "r")
                r = a[1];
            else if (name == "t")
                type = a[1];
            else if (name == "s")
                style = a[1];
        }
        int column = m_column + 1;
        if (r) {
            const std::optional<CellPosition> at = readCellReference(r);
            // The reference holds the row a second time, and the two have to agree: D14 in row 15
            // is refused, and so is D alone, whose row is 0.
            if (!at || at->row != m_row) {
                refuse("セル番地 " + std::string(r) + " (" + std::to_string(m_row) + " 行目)");
                return;
            }
            column = at->column;
        }
        // Columns only go up within a row, which lets endCell() grow the record without ever
        // cutting it. A column past the last can come only from a cell without a reference; the
        // message then caps it at the sheet's width.
        if (column <= m_column || column > kWorkbookMaxColumn) {
            refuse("セル " + cellReference(std::min(column, kWorkbookMaxColumn), m_row) +
                   " が前のセルより前にあります");
            return;
        }
        m_column = column;
        m_inCell = true;
        m_hasValue = m_hasFormula = m_inValue = m_inInline = false;
        m_value.clear();
        m_type = type ? type : "";
        m_style = numberAttribute(style, 0);
    }

    void endCell()
    {
        m_inCell = false;
        CellKind kind = CellKind::Empty;
        std::string text;
        const bool empty = m_value.empty();
        // A formula whose result was not saved has no v element or an empty one. With the type str
        // or inlineStr an empty value is a real result, the empty string, and is read as text.
        if (m_hasFormula && (!m_hasValue || (empty && m_type != "str" && m_type != "inlineStr"))) {
            kind = CellKind::Formula; // a formula, no result stored with it
        } else if (!m_hasValue) {
            kind = CellKind::Empty; // a cell with only a format
        } else if (m_type == "s") {
            // The value is a position in the shared strings. An empty or malformed one reads as -1
            // and is refused like one past the end, since anything else would put the wrong text
            // into the cell.
            const int index = numberAttribute(m_value.c_str(), -1);
            const SharedStrings& strings = m_strings;
            if (index < 0 || std::size_t(index) >= strings.size()) {
                refuse("セル " + cellReference(m_column, m_row) + " の共有文字列 " + m_value +
                       " がありません");
                return;
            }
            text = strings.at(std::size_t(index));
            kind = CellKind::Text;
        } else if (m_type == "inlineStr" || m_type == "str") {
            text = m_value;
            decodeEscapedCharacters(text);
            kind = CellKind::Text;
        } else if (m_type == "b") {
            text = m_value == "1" ? "TRUE" : "FALSE";
            kind = CellKind::Boolean;
        } else if (m_type == "e") {
            text = m_value;
            kind = CellKind::Error;
        } else if (m_type == "d") {
            // An ISO 8601 date as text; the date part (and time) as the
            // spreadsheet shows them.
            text = m_value;
            std::replace(text.begin(), text.end(), 'T', ' ');
            kind = CellKind::Date;
        } else if (empty) {
            kind = CellKind::Empty;
        } else {
            // Read before the format is looked at, so that a value that is no number is refused
            // under a date format as well, and strtod() below meets only what numberText() has
            // accepted.
            const std::optional<std::string> number = numberText(m_value);
            if (!number) {
                refuse("セル " + cellReference(m_column, m_row) + " の数値 " + m_value);
                return;
            }
            // A style past the end of the table, or any style when the workbook has no table,
            // counts as no date format.
            const DateFormat format = m_style >= 0 && std::size_t(m_style) < m_dateFormats.size()
                                          ? m_dateFormats[std::size_t(m_style)]
                                          : DateFormat{};
            if (format.any()) {
                const std::optional<std::string> date =
                    dateText(std::strtod(m_value.c_str(), nullptr), format, m_date1904);
                // A number no date can show: as the spreadsheet shows it.
                text = date ? *date : std::string("########");
                kind = CellKind::Date;
            } else {
                text = *number;
                kind = CellKind::Number;
            }
        }
        if (kind == CellKind::Empty)
            return;
        // Fills the columns skipped since the last cell with empty ones: after A, a cell in D
        // takes the record from one to four, with B and C empty.
        m_record.cells.resize(std::size_t(m_column));
        m_record.kinds.resize(std::size_t(m_column), CellKind::Empty);
        m_record.cells[std::size_t(m_column - 1)] = std::move(text);
        m_record.kinds[std::size_t(m_column - 1)] = kind;
        m_blank = false;
    }

    void endRow()
    {
        m_inRow = false;
        // A row whose cells are all empty is neither passed on nor counted. The record carries its
        // own row number, so the places of later rows still hold.
        if (m_blank)
            return;
        // The width is at least that of the used range, so rows that end early are filled up to
        // it; a cell beyond the range widens only its own row.
        const std::size_t width =
            std::max<std::size_t>(m_record.cells.size(), std::size_t(m_dimensionWidth));
        m_record.cells.resize(width);
        m_record.kinds.resize(width, CellKind::Empty);
        ++m_reading.records;
        m_reading.width = std::max(m_reading.width, int(width));
        // A false return from the callback stops the parse. The same record is filled again for
        // the next row, so a receiver has to copy what it keeps.
        if (m_events.record && !m_events.record(m_record)) {
            m_reading.cancelled = true;
            stopped = true;
        }
    }

    const SharedStrings& m_strings;
    const std::vector<DateFormat>& m_dateFormats;
    bool m_date1904 = false;
    const std::string& m_sheetName;
    const WorksheetEvents& m_events;
    WorksheetReading& m_reading;
    WorksheetRecord m_record;
    int m_dimensionWidth = 0;
    long m_row = 0;
    int m_column = 0;
    bool m_inRow = false;
    bool m_blank = true;
    bool m_inCell = false;
    bool m_inValue = false;
    bool m_inInline = false;
    bool m_hasValue = false;
    bool m_hasFormula = false;
    std::string m_type;
    int m_style = 0;
    std::string m_value;
    StringItemText m_inlineText;
};

} // namespace

Workbook::Workbook(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}
// Defined here because this is where Parts is complete, and the pointer that owns it has to be
// able to delete it.
Workbook::~Workbook() = default;

std::unique_ptr<Workbook> Workbook::open(std::FILE* file, WorkbookError& error,
                                         const WorkbookLimits& limits)
{
    error = {};
    // Comes before anything else, since making the FileSource below already calls libzip.
    if (!zip().error.empty()) {
        error = failed(WorkbookFailure::Unreadable, zip().error);
        return nullptr;
    }
    // Everything is gathered in `parts`, so each early return below also closes the archive and
    // frees the source.
    auto parts = std::make_unique<Parts>();
    parts->limits = limits;
    parts->source = std::make_unique<FileSource>(file);
    if (!parts->source->measure()) {
        error = failed(WorkbookFailure::Unreadable, std::strerror(errno));
        return nullptr;
    }
    char head[8] = {};
    // measure() left the stream at its start. A file shorter than a signature is no read error and
    // is refused below as Other.
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    if (std::ferror(file)) {
        error = failed(WorkbookFailure::Unreadable, std::strerror(errno));
        return nullptr;
    }
    switch (fileSignature(std::string_view(head, got))) {
    case FileSignature::Ole:
        error = oleRefusal(file, parts->source->size());
        return nullptr;
    case FileSignature::Other:
        error = failed(WorkbookFailure::NotAWorkbook, "Excel のブック (.xlsx) ではありません");
        return nullptr;
    case FileSignature::Zip:
        break;
    }

    zip_error_t zipError;
    zip().zip_error_init(&zipError);
    zip_source_t* source =
        zip().zip_source_function_create(&FileSource::callback, parts->source.get(), &zipError);
    // ZIP_CHECKCONS makes libzip check the archive's consistency more strictly as it opens, so a
    // cut or contradictory file tends to be refused here and not in the middle of a sheet.
    if (source)
        parts->archive = zip().zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError);
    if (!parts->archive) {
        // The archive takes over the source only when it opens; after a failure the source is
        // still ours to free.
        if (source)
            zip().zip_source_free(source);
        const bool system = parts->source->readFailed();
        // The message is made before zip_error_fini(), which may free what the text points to.
        error = system
                    ? failed(WorkbookFailure::Unreadable, std::string("ファイルを読めません: ") +
                                                              zip().zip_error_strerror(&zipError))
                    : failed(WorkbookFailure::Corrupt,
                             "ブックが壊れています (zip として読めません: " +
                                 std::string(zip().zip_error_strerror(&zipError)) +
                                 ")。途中で切れたファイルかもしれません");
        zip().zip_error_fini(&zipError);
        return nullptr;
    }
    zip().zip_error_fini(&zipError);
    if ((error = parts->readDirectory()))
        return nullptr;
    // findSheet() with an empty choice relies on this: an open workbook has at least one
    // worksheet.
    if (parts->sheets.empty() ||
        std::none_of(parts->sheets.begin(), parts->sheets.end(),
                     [](const WorkbookSheet& sheet) { return sheet.worksheet; })) {
        error = failed(WorkbookFailure::NoSuchSheet, "ブックにワークシートがありません");
        return nullptr;
    }
    return std::unique_ptr<Workbook>(new Workbook(std::move(parts)));
}

const std::vector<WorkbookSheet>& Workbook::sheets() const
{
    return m_parts->sheets;
}

std::optional<std::size_t> Workbook::findSheet(std::string_view choice, WorkbookError& error) const
{
    error = {};
    const std::vector<WorkbookSheet>& sheets = m_parts->sheets;
    std::optional<std::size_t> found;
    // No choice takes the first visible worksheet, and a hidden one only when there is no visible
    // one.
    if (choice.empty()) {
        for (std::size_t i = 0; i < sheets.size() && !found; ++i) {
            if (sheets[i].worksheet && !sheets[i].hidden)
                found = i;
        }
        for (std::size_t i = 0; i < sheets.size() && !found; ++i) {
            if (sheets[i].worksheet)
                found = i;
        }
    }
    for (std::size_t i = 0; i < sheets.size() && !found && !choice.empty(); ++i) {
        if (sheets[i].name == choice)
            found = i;
    }
    // Digits are a position from 1 only when no sheet has them as its name, so a sheet called 2
    // wins over the second sheet. At most five digits are taken, which std::stoul() can hold.
    if (!found && !choice.empty() &&
        choice.find_first_not_of("0123456789") == std::string_view::npos && choice.size() < 6) {
        const std::size_t number = std::stoul(std::string(choice));
        if (number >= 1 && number <= sheets.size())
            found = number - 1;
    }
    std::string names;
    for (const WorkbookSheet& sheet : sheets)
        names += (names.empty() ? "" : "、") + sheet.name;
    if (!found) {
        error = failed(WorkbookFailure::NoSuchSheet,
                       "シート「" + std::string(choice) +
                           "」がありません (このブックのシート: " + names + ")");
        return std::nullopt;
    }
    // A sheet chosen by name or number may be a chart sheet: it exists but has no cells to read,
    // hence a message of its own.
    if (!sheets[*found].worksheet) {
        error = failed(WorkbookFailure::NoSuchSheet,
                       "シート「" + sheets[*found].name + "」はグラフなどでセルがありません");
        return std::nullopt;
    }
    return found;
}

// The unpacked size from the archive's directory, without reading the part, in the same bytes the
// progress callback counts; 0 when it is not known.
std::uint64_t Workbook::sheetBytes(std::size_t index) const
{
    if (index >= m_parts->sheetParts.size() || !m_parts->archive)
        return 0;
    const zip_int64_t entry =
        zip().zip_name_locate(m_parts->archive, m_parts->sheetParts[index].c_str(), ZIP_FL_NOCASE);
    zip_stat_t stat;
    zip().zip_stat_init(&stat);
    if (entry < 0 || zip().zip_stat_index(m_parts->archive, zip_uint64_t(entry), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    return stat.size;
}

WorksheetReading Workbook::readSheet(std::size_t index, const WorksheetEvents& events)
{
    WorksheetReading reading;
    if (index >= m_parts->sheets.size() || !m_parts->sheets[index].worksheet) {
        reading.error = failed(WorkbookFailure::NoSuchSheet, "そのシートはありません");
        return reading;
    }
    // Comes before the sheet, because cells refer to the strings by position and endCell() looks
    // them up at once.
    if ((reading.error = m_parts->readSharedStrings()))
        return reading;
    SheetHandler handler(m_parts->sharedStrings, m_parts->dateFormats, m_parts->date1904,
                         m_parts->sheets[index].name, events, reading);
    WorkbookError error = m_parts->readPart(m_parts->sheetParts[index], handler,
                                            m_parts->limits.sheetBytes, events.progress);
    // Covers both ways to cancel, by the record callback and by the progress callback; neither
    // leaves an error. When there is an error, the rows before it may already have gone to the
    // record callback.
    if (handler.stopped)
        reading.cancelled = true;
    reading.error = std::move(error);
    return reading;
}

} // namespace tallivo::batch
