/*
 * Turns an in-memory object graph into the bytes of an MS-NRBF stream, working outward from the
 * root. A queue holds the objects still to be written; each member value is written in place,
 * refers back to an object already out, or becomes a reference whose target joins the queue. A
 * table sorted by id remembers what has been queued and written, so shared objects and cycles come
 * out once. Libraries and class metadata are remembered too, and there the order matters: a
 * library record must be complete before the record that uses its id begins.
 */
#include "platform/serial/NrbfWriter.h"

#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <unordered_map>
#include <algorithm>
#include <string>

#include "platform/serial/NrbfRecords.h"

namespace platform::nrbf {
namespace {

// Good for one Run, since the output buffer is moved out at the end and the tables keep their
// state. It holds a reference to the document and raw pointers to its nodes, so the document must
// stay alive and unchanged until Run returns.
class Writer {
public:
    explicit Writer(const Document& doc) : doc_(doc) {
        // Library ids start above the highest object id so that the two cannot collide: ids -3 and
        // 7 give 8. The lower bound of 1 covers a document whose ids are all negative.
        nextLibraryId_ = doc.objects.empty() ? 1 : std::max<ObjectId>(doc.objects.rbegin()->first + 1, 1);
    }

    std::vector<uint8_t> Run() {
        out_.reserve(4096 + doc_.objects.size() * 32);
        // The objects in id order, with what has been done with each, found by binary search.
        entries_.reserve(doc_.objects.size());
        // The map yields ascending ids, which is the order EntryOf's binary search needs. The
        // table must not grow after this loop, because other methods hold references into it while
        // they recurse.
        for (const auto& [id, node] : doc_.objects) entries_.push_back({id, &node, false, false});
        Byte(RecordType::SerializedStreamHeader);
        Int32(doc_.root);
        Int32(-1);
        Int32(1);
        Int32(0);
        Enqueue(doc_.root);
        // WriteObject may add to the queue while it drains. The loop still ends, because Enqueue
        // accepts each id once.
        while (!queue_.empty()) {
            ObjectId id = queue_.front();
            queue_.pop_front();
            WriteObject(id);
        }
        Byte(RecordType::MessageEnd);
        return std::move(out_);
    }

private:
    void Byte(RecordType type) { out_.push_back(static_cast<uint8_t>(type)); }
    void Byte(uint8_t value) { out_.push_back(value); }

    // Copies the value's bytes in host order, so the result is little-endian only on a
    // little-endian machine.
    template <typename T>
    void Little(T value) {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        out_.insert(out_.end(), raw, raw + sizeof(T));
    }
    void Int32(int32_t value) { Little(value); }

    // The length prefix counts bytes, not characters, and goes out seven bits at a time, lowest
    // first, with the high bit set while more follow. A length of 300 becomes AC 02; an empty
    // string still writes one zero byte, which is why the loop tests at its end.
    void String(const std::string& text) {
        uint32_t length = static_cast<uint32_t>(text.size());
        do {
            uint8_t b = length & 0x7F;
            length >>= 7;
            if (length) b |= 0x80;
            out_.push_back(b);
        } while (length);
        out_.insert(out_.end(), text.begin(), text.end());
    }

    // Writes one character as UTF-8 without a length prefix, as the lead byte tells how many
    // follow. U+20AC becomes E2 82 AC.
    void Char(char32_t c) {
        if (c < 0x80) {
            Byte(static_cast<uint8_t>(c));
        } else if (c < 0x800) {
            Byte(static_cast<uint8_t>(0xC0 | (c >> 6)));
            Byte(static_cast<uint8_t>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            Byte(static_cast<uint8_t>(0xE0 | (c >> 12)));
            Byte(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
            Byte(static_cast<uint8_t>(0x80 | (c & 0x3F)));
        } else {
            Byte(static_cast<uint8_t>(0xF0 | (c >> 18)));
            Byte(static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F)));
            Byte(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
            Byte(static_cast<uint8_t>(0x80 | (c & 0x3F)));
        }
    }

    // Matches the exact alternative held, with no widening: an int16_t is Int16 and does not pass
    // for Int32. Whatever has no primitive type, such as Null or Reference, yields
    // PrimitiveType::Null.
    static PrimitiveType TypeOf(const Value& value) {
        return std::visit(
            [](const auto& v) -> PrimitiveType {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, bool>)
                    return PrimitiveType::Boolean;
                else if constexpr (std::is_same_v<T, uint8_t>)
                    return PrimitiveType::Byte;
                else if constexpr (std::is_same_v<T, int8_t>)
                    return PrimitiveType::SByte;
                else if constexpr (std::is_same_v<T, char32_t>)
                    return PrimitiveType::Char;
                else if constexpr (std::is_same_v<T, int16_t>)
                    return PrimitiveType::Int16;
                else if constexpr (std::is_same_v<T, uint16_t>)
                    return PrimitiveType::UInt16;
                else if constexpr (std::is_same_v<T, int32_t>)
                    return PrimitiveType::Int32;
                else if constexpr (std::is_same_v<T, uint32_t>)
                    return PrimitiveType::UInt32;
                else if constexpr (std::is_same_v<T, int64_t>)
                    return PrimitiveType::Int64;
                else if constexpr (std::is_same_v<T, uint64_t>)
                    return PrimitiveType::UInt64;
                else if constexpr (std::is_same_v<T, float>)
                    return PrimitiveType::Single;
                else if constexpr (std::is_same_v<T, double>)
                    return PrimitiveType::Double;
                else if constexpr (std::is_same_v<T, Decimal>)
                    return PrimitiveType::Decimal;
                else if constexpr (std::is_same_v<T, TimeSpan>)
                    return PrimitiveType::TimeSpan;
                else if constexpr (std::is_same_v<T, DateTime>)
                    return PrimitiveType::DateTime;
                else
                    return PrimitiveType::Null;
            },
            value);
    }

    void Primitive(const Value& value, PrimitiveType expected) {
        // Bare primitives carry no type tag in the stream, so a value of another width would shift
        // everything after it. The check runs before any of the value's bytes are written.
        if (TypeOf(value) != expected) throw NrbfError("a primitive value does not have the type its member declares");
        std::visit(
            [this](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // bool and char32_t also count as arithmetic types, so they must be picked out
                // before the last branch; otherwise a character would go out as four raw bytes
                // instead of UTF-8.
                if constexpr (std::is_same_v<T, bool>)
                    Byte(static_cast<uint8_t>(v ? 1 : 0));
                else if constexpr (std::is_same_v<T, char32_t>)
                    Char(v);
                else if constexpr (std::is_same_v<T, Decimal>)
                    String(v.text);
                else if constexpr (std::is_same_v<T, TimeSpan>)
                    Little(v.ticks);
                else if constexpr (std::is_same_v<T, DateTime>)
                    Little(v.raw);
                else if constexpr (std::is_arithmetic_v<T>)
                    Little(v);
            },
            value);
    }

    // What is known of one object: queued means its turn is settled, written means its record has
    // at least begun and may be referred to as already present.
    struct Entry {
        ObjectId id;
        const Node* node;
        bool queued;
        bool written;
    };

    // Every lookup by id passes through here, so this is where a dangling reference or a missing
    // root is found.
    Entry& EntryOf(ObjectId id) {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                   [](const Entry& e, ObjectId key) { return e.id < key; });
        if (it == entries_.end() || it->id != id)
            throw NrbfError("the document refers to the missing object " + std::to_string(id));
        return *it;
    }

    void Enqueue(ObjectId id) {
        Entry& entry = EntryOf(id);
        if (entry.queued) return;
        entry.queued = true;
        queue_.push_back(id);
    }

    // Has a side effect: the first call for a name writes a BinaryLibrary record at the current
    // position. That first call must therefore fall between records, not inside one; later calls
    // only look the id up.
    int32_t LibraryId(const std::string& name) {
        auto it = libraries_.find(name);
        if (it != libraries_.end()) return it->second;
        int32_t id = nextLibraryId_++;
        libraries_.emplace(name, id);
        Byte(RecordType::BinaryLibrary);
        Int32(id);
        String(name);
        return id;
    }

    // Library records must come before the record that names them.
    void DeclareLibraries(const TypeInfo& type) {
        if (type.binaryType == BinaryType::Class) LibraryId(type.library);
    }

    // Writes the details that follow a type tag. Tags handled by the default case have none, so
    // nothing is written for them.
    void AdditionalInfo(const TypeInfo& type) {
        switch (type.binaryType) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                Byte(static_cast<uint8_t>(type.primitive));
                break;
            case BinaryType::SystemClass:
                String(type.className);
                break;
            case BinaryType::Class:
                String(type.className);
                // DeclareLibraries has already run for this type, so this only finds the id.
                // Without that earlier call a library record would land in the middle of the
                // current one.
                Int32(LibraryId(type.library));
                break;
            default:
                break;
        }
    }

    void WriteObject(ObjectId id) {
        Entry& entry = EntryOf(id);
        // Both flags are set before any member is written, so a member that leads back to this
        // object becomes a reference instead of endless recursion.
        entry.queued = entry.written = true;
        const Node& node = *entry.node;
        if (const auto* cls = std::get_if<ClassNode>(&node)) return WriteClass(id, *cls);
        if (const auto* array = std::get_if<ArrayNode>(&node)) return WriteArray(id, *array);
        const auto& text = std::get<StringNode>(node);
        Byte(RecordType::BinaryObjectString);
        Int32(id);
        String(text.value);
    }

    void WriteClass(ObjectId id, const ClassNode& cls) {
        // Instances of one class reuse its metadata only when they have the same members: a
        // dictionary without entries, for one, has no "KeyValuePairs".
        auto& candidates = metadata_[cls.name];
        std::optional<ObjectId> metaId;
        // At most one candidate can match, since a new one is added only when none does.
        for (const auto& [node, nodeId] : candidates)
            if (node->library == cls.library && SameMembers(*node, cls)) metaId = nodeId;
        if (metaId) {
            Byte(RecordType::ClassWithId);
            Int32(id);
            Int32(*metaId);
        } else {
            // All libraries, the class's own and those of its member types, are declared before
            // the first byte of the class record.
            if (!cls.library.empty()) LibraryId(cls.library);
            for (const auto& member : cls.members) DeclareLibraries(member.type);
            // Registered before the member values are written, so an instance of the same class
            // nested inline can already point to this metadata, which is complete by then.
            candidates.emplace_back(&cls, id);
            Byte(cls.library.empty() ? RecordType::SystemClassWithMembersAndTypes
                                     : RecordType::ClassWithMembersAndTypes);
            Int32(id);
            String(cls.name);
            Int32(static_cast<int32_t>(cls.members.size()));
            // The layout is by column: all names, then all type tags, then all extra details. The
            // values follow in the same member order, without names.
            for (const auto& member : cls.members) String(member.name);
            for (const auto& member : cls.members) Byte(static_cast<uint8_t>(member.type.binaryType));
            for (const auto& member : cls.members) AdditionalInfo(member.type);
            if (!cls.library.empty()) Int32(LibraryId(cls.library));
        }
        for (const auto& member : cls.members) WriteValue(member.type, member.value);
    }

    // Order counts, because values are matched to members by position alone. The values themselves
    // are not compared.
    static bool SameMembers(const ClassNode& a, const ClassNode& b) {
        if (a.members.size() != b.members.size()) return false;
        for (std::size_t i = 0; i < a.members.size(); ++i)
            if (a.members[i].name != b.members[i].name || !(a.members[i].type == b.members[i].type)) return false;
        return true;
    }

    void WriteArray(ObjectId id, const ArrayNode& array) {
        const TypeInfo& element = array.element;
        auto length = static_cast<int32_t>(array.items.size());
        // Primitive elements follow the header as bare values, so neither nulls nor references can
        // appear among them.
        if (element.binaryType == BinaryType::Primitive) {
            Byte(RecordType::ArraySinglePrimitive);
            Int32(id);
            Int32(length);
            Byte(static_cast<uint8_t>(element.primitive));
            for (const auto& item : array.items) Primitive(item, element.primitive);
            return;
        }
        if (element.binaryType == BinaryType::String || element.binaryType == BinaryType::Object) {
            Byte(element.binaryType == BinaryType::String ? RecordType::ArraySingleString
                                                          : RecordType::ArraySingleObject);
            Int32(id);
            Int32(length);
        } else {
            // Other element types, such as classes and nested arrays, need the general record,
            // which spells out rank and element type.
            DeclareLibraries(element);
            Byte(RecordType::BinaryArray);
            Int32(id);
            Byte(uint8_t{0});  // single-dimensional
            Int32(1);
            Int32(length);
            Byte(static_cast<uint8_t>(element.binaryType));
            AdditionalInfo(element);
        }
        // Nulls in a row are folded into one record, while the array length still counts each
        // slot. Three nulls take the one-byte count, 300 take the four-byte count, and a single
        // one is a plain ObjectNull.
        for (std::size_t i = 0; i < array.items.size();) {
            std::size_t run = 0;
            while (i + run < array.items.size() && std::holds_alternative<Null>(array.items[i + run])) ++run;
            if (run == 0) {
                WriteValue(element, array.items[i]);
                ++i;
                continue;
            }
            if (run == 1) {
                Byte(RecordType::ObjectNull);
            } else if (run < 256) {
                Byte(RecordType::ObjectNullMultiple256);
                Byte(static_cast<uint8_t>(run));
            } else {
                Byte(RecordType::ObjectNullMultiple);
                Int32(static_cast<int32_t>(run));
            }
            i += run;
        }
    }

    void WriteValue(const TypeInfo& type, const Value& value) {
        // Comes before the null test: a null in a primitive member has no encoding and must reach
        // the type check in Primitive.
        if (type.binaryType == BinaryType::Primitive) return Primitive(value, type.primitive);
        if (std::holds_alternative<Null>(value)) return Byte(RecordType::ObjectNull);
        const auto* ref = std::get_if<Reference>(&value);
        // A primitive in a member not declared as one, for example an int in an Object slot,
        // carries its own type tag so that a reader knows its width.
        if (!ref) {
            Byte(RecordType::MemberPrimitiveTyped);
            Byte(static_cast<uint8_t>(TypeOf(value)));
            return Primitive(value, TypeOf(value));
        }
        Entry& entry = EntryOf(ref->id);
        if (entry.written) {
            Byte(RecordType::MemberReference);
            return Int32(ref->id);
        }
        const Node& node = *entry.node;
        // Strings and value-type instances go inline where first used, as .NET writes them.
        if (std::holds_alternative<StringNode>(node) || (ref->id < 0 && std::holds_alternative<ClassNode>(node))) {
            if (entry.queued) {
                Byte(RecordType::MemberReference);
                return Int32(ref->id);
            }
            // The whole record takes the place of a reference. Later uses find it marked as
            // written and only refer to it.
            return WriteObject(ref->id);
        }
        // The target's record need not be out yet; a reader has to resolve the id later. Enqueue
        // makes sure the record follows.
        Byte(RecordType::MemberReference);
        Int32(ref->id);
        Enqueue(ref->id);
    }

    const Document& doc_;
    std::vector<uint8_t> out_;
    std::deque<ObjectId> queue_;
    // Sorted by id and filled once in Run.
    std::vector<Entry> entries_;
    std::map<std::string, int32_t> libraries_;
    // By class name, the class nodes whose metadata was written and the object id of that record.
    // One name can have several entries, differing in library or members.
    std::unordered_map<std::string, std::vector<std::pair<const ClassNode*, ObjectId>>> metadata_;
    int32_t nextLibraryId_ = 1;
};

}  // namespace

// Each call gets a fresh Writer, so no ids or metadata carry over between streams. An empty
// document throws, as its root cannot be found.
std::vector<uint8_t> Write(const Document& document) { return Writer(document).Run(); }

}  // namespace platform::nrbf
