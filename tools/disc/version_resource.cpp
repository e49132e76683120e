// version_resource.cpp — the nested nodes of a version resource: length, value length, type (1 for
// text), a UTF-16 key, then on 4-byte boundaries the value and the children.
#include "tools/disc/version_resource.h"

#include "tools/disc/byte_order.h"

namespace qarc {
namespace {

constexpr uint32_t kFixedSignature = 0xFEEF04BDu;

// All positions are offsets from the start of the resource, not pointers or copies, so they are
// only good with the data they were read from.
struct Node {
    size_t begin = 0, end = 0;  // within the resource
    uint16_t valueLength = 0, type = 0;
    size_t valueBytes = 0;  // what the value holds within the node, whatever its length counts
    std::u16string key;
    size_t value = 0, children = 0;
};

// Reads the node at the given offset without descending into its children; limit is the end of the
// enclosing node. Fails when the header does not fit, the length runs past limit or the key has no
// terminating zero inside the node.
bool ReadNode(const std::vector<uint8_t>& data, size_t at, size_t limit, Node* node) {
    if (at + 6 > limit) return false;
    const size_t length = Le16(&data[at]);
    // A node cannot be shorter than its 6-byte header. Refusing that also guarantees that loops
    // stepping to a node's end move forward.
    if (length < 6 || at + length > limit) return false;
    node->begin = at;
    node->end = at + length;
    node->valueLength = Le16(&data[at + 2]);
    node->type = Le16(&data[at + 4]);
    node->key.clear();
    size_t p = at + 6;
    for (;; p += 2) {
        if (p + 2 > node->end) return false;
        const uint16_t unit = Le16(&data[p]);
        if (unit == 0) break;
        node->key.push_back(static_cast<char16_t>(unit));
    }
    // Rounds up from the node's start, past the key's terminator. For VS_VERSION_INFO, 6 + 30 + 2
    // = 38 bytes become 40.
    node->value = at + ((p + 2 - at + 3) & ~size_t{3});
    // A node without a value may end right after its key, before the padding; the value is then
    // empty, and the subtraction below cannot wrap.
    if (node->value > node->end) node->value = node->end;
    // A text value's length counts UTF-16 units of two bytes, other values count bytes.
    size_t valueBytes = node->type == 1 ? 2u * node->valueLength : node->valueLength;
    // Some compilers count a text value in bytes: never past the node.
    if (valueBytes > node->end - node->value) valueBytes = node->end - node->value;
    // Written back after the cap, in units for text and bytes otherwise, so callers can compare it
    // with what is really there.
    node->valueLength = static_cast<uint16_t>(node->type == 1 ? valueBytes / 2 : valueBytes);
    node->valueBytes = valueBytes;
    // May lie past the node's end when nothing follows the value; callers check it against the end
    // before reading a child.
    node->children = at + ((node->value + valueBytes - at + 3) & ~size_t{3});
    return true;
}

// Stops at the first zero unit or at the end of the value, so a text stored without its terminator
// is read too.
std::u16string TextValue(const std::vector<uint8_t>& data, const Node& node) {
    std::u16string text;
    // A text whose length counts bytes (type 0) holds half as many units as that length.
    for (size_t i = 0; i < node.valueBytes / 2; ++i) {
        const uint16_t unit = Le16(&data[node.value + 2 * i]);
        if (unit == 0) break;
        text.push_back(static_cast<char16_t>(unit));
    }
    return text;
}

// Pads relative to the start of the buffer. In MakeNode that is the node's start, which stays
// right after nesting because each child is itself placed on a 4-byte boundary.
void Align4(std::vector<uint8_t>* out) {
    while (out->size() % 4 != 0) out->push_back(0);
}

// One node: its header and key, the value, then the children, each child on a 4-byte boundary.
std::vector<uint8_t> MakeNode(const std::u16string& key, uint16_t type, const std::vector<uint8_t>& value,
                              uint16_t valueLength, const std::vector<std::vector<uint8_t>>& children) {
    std::vector<uint8_t> out;
    // Holds the place of the node's length, which is known only once the children are in.
    PutLe16(&out, 0);
    PutLe16(&out, valueLength);
    PutLe16(&out, type);
    for (char16_t unit : key) PutLe16(&out, static_cast<uint16_t>(unit));
    PutLe16(&out, 0);
    Align4(&out);
    out.insert(out.end(), value.begin(), value.end());
    for (const std::vector<uint8_t>& child : children) {
        // Padding goes before a child, not after it, so it counts towards the parent's length and
        // never the child's own.
        Align4(&out);
        out.insert(out.end(), child.begin(), child.end());
    }
    SetLe16(&out[0], static_cast<uint16_t>(out.size()));
    return out;
}

}  // namespace

void VersionResource::SetString(const std::u16string& key, const std::u16string& value) {
    for (auto& entry : strings) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    strings.emplace_back(key, value);
}

// The pointer leads into strings, so adding a string may invalidate it. Null when the key is
// absent.
const std::u16string* VersionResource::FindString(const std::u16string& key) const {
    for (const auto& entry : strings)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

// Only the root and its fixed information must be sound: failing there leaves version untouched.
// After that, a child that cannot be read ends the walk, and what was found so far is kept with a
// true result.
bool DecodeVersionResource(const std::vector<uint8_t>& data, VersionResource* version, std::string* error) {
    Node root;
    // The 52 bytes are the signature, the structure version, 16 bytes of version numbers and the
    // 28 of fixedTail. The length is tested before the signature is read.
    if (!ReadNode(data, 0, data.size(), &root) || root.key != u"VS_VERSION_INFO" || root.valueLength < 52 ||
        Le32(&data[root.value]) != kFixedSignature) {
        *error = "the version resource is damaged";
        return false;
    }
    const uint8_t* fixed = &data[root.value];
    for (int i = 0; i < 2; ++i) {
        version->fileVersion[2 * i] = Le16(fixed + 8 + 4 * i + 2);
        version->fileVersion[2 * i + 1] = Le16(fixed + 8 + 4 * i);
        version->productVersion[2 * i] = Le16(fixed + 16 + 4 * i + 2);
        version->productVersion[2 * i + 1] = Le16(fixed + 16 + 4 * i);
    }
    for (int i = 0; i < 7; ++i) version->fixedTail[i] = Le32(fixed + 24 + 4 * i);
    // Drops the defaults a new VersionResource carries, which would otherwise mix with what is
    // read; block keeps its value when there is no string table.
    version->strings.clear();
    version->translations.clear();
    for (size_t at = root.children; at + 6 <= root.end; at = (at + 3) & ~size_t{3}) {
        Node child;
        if (!ReadNode(data, at, root.end, &child)) break;
        if (child.key == u"StringFileInfo") {
            Node table;
            // Only the first string table is taken, its key becoming the block name.
            if (ReadNode(data, child.children, child.end, &table)) {
                version->block = table.key;
                for (size_t s = table.children; s + 6 <= table.end; s = (s + 3) & ~size_t{3}) {
                    Node entry;
                    if (!ReadNode(data, s, table.end, &entry)) break;
                    version->strings.emplace_back(entry.key, TextValue(data, entry));
                    // The loop step then rounds this up to the next 4-byte boundary, where the
                    // next string starts.
                    s = entry.end;
                }
            }
        } else if (child.key == u"VarFileInfo") {
            Node var;
            if (ReadNode(data, child.children, child.end, &var))
                for (size_t v = 0; v + 4 <= var.valueLength; v += 4) version->translations.push_back(Le32(&data[var.value + v]));
        }
        at = child.end;
    }
    return true;
}

// Builds from the innermost nodes outwards, since MakeNode copies finished children and needs
// their size for its own length.
std::vector<uint8_t> EncodeVersionResource(const VersionResource& version) {
    std::vector<uint8_t> fixed;
    PutLe32(&fixed, kFixedSignature);
    PutLe32(&fixed, 0x00010000u);  // structure version 1.0
    PutLe32(&fixed, uint32_t{version.fileVersion[0]} << 16 | version.fileVersion[1]);
    PutLe32(&fixed, uint32_t{version.fileVersion[2]} << 16 | version.fileVersion[3]);
    PutLe32(&fixed, uint32_t{version.productVersion[0]} << 16 | version.productVersion[1]);
    PutLe32(&fixed, uint32_t{version.productVersion[2]} << 16 | version.productVersion[3]);
    for (uint32_t field : version.fixedTail) PutLe32(&fixed, field);

    std::vector<std::vector<uint8_t>> strings;
    for (const auto& [key, value] : version.strings) {
        // Stored with its NUL, so an empty value is a string of one unit, as resource compilers store it.
        std::vector<uint8_t> text;
        for (char16_t unit : value) PutLe16(&text, static_cast<uint16_t>(unit));
        PutLe16(&text, 0);
        // The length counts units with the terminator: the value "1.0" gives 4, for 8 bytes.
        strings.push_back(MakeNode(key, 1, text, static_cast<uint16_t>(value.size() + 1), {}));
    }
    std::vector<uint8_t> table = MakeNode(version.block, 1, {}, 0, strings);
    std::vector<uint8_t> stringInfo = MakeNode(u"StringFileInfo", 1, {}, 0, {table});
    std::vector<uint8_t> translations;
    for (uint32_t t : version.translations) PutLe32(&translations, t);
    // Type 0, so the length is in bytes: 4 for each translation.
    std::vector<uint8_t> var = MakeNode(u"Translation", 0, translations, static_cast<uint16_t>(translations.size()), {});
    std::vector<uint8_t> varInfo = MakeNode(u"VarFileInfo", 1, {}, 0, {var});
    return MakeNode(u"VS_VERSION_INFO", 0, fixed, static_cast<uint16_t>(fixed.size()), {stringInfo, varInfo});
}

}  // namespace qarc
