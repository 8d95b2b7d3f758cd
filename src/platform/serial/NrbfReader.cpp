/*
 * Parses the bytes of an MS-NRBF stream into a Document in one forward pass. After the header, a
 * loop reads top-level records until the end record; each record may pull in nested ones by
 * recursion, and finished objects go into the document under their ids while the parent keeps just
 * a reference. Library names and class layouts are remembered by id as they appear, so later
 * records can point back to them. Lengths and counts come from the input, so they are checked
 * against the bytes left or the slot and depth limits before much memory is spent on them.
 * Malformed input ends in an NrbfError.
 */
#include "platform/serial/NrbfReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/serial/NrbfRecords.h"

namespace platform::nrbf {
namespace {

// The layout of a class, shared by its instances. The two vectors run in parallel: entry i of both
// describes member i, so they must keep the same length.
struct ClassMeta {
    std::string name;
    std::string library;
    std::vector<std::string> memberNames;
    std::vector<TypeInfo> memberTypes;
};

// One record read where a value is expected: a value, or a run of nulls (arrays only).
struct RecordValue {
    Value value;
    // Zero means `value` is a single value; otherwise `value` is Null and stands for this many
    // elements.
    int64_t nullRun = 0;
};

// Holds the cursor and all tables for one stream. The bytes are borrowed, so they must outlive the
// reader, and `pos_` never passes `end_` because reads ask Need first.
class Reader {
public:
    Reader(std::span<const uint8_t> bytes, const ReadLimits& limits)
        : pos_(bytes.data()), end_(bytes.data() + bytes.size()), limits_(limits) {}

    Document Run() {
        if (ReadByte() != static_cast<uint8_t>(RecordType::SerializedStreamHeader))
            throw NrbfError("the stream does not start with a stream header");
        // The root is known by id before any object has been read, so whether it exists can be
        // checked only after the end record.
        doc_.root = ReadInt32();
        ReadInt32();  // header id
        int32_t major = ReadInt32();
        int32_t minor = ReadInt32();
        if (major != 1 || minor != 0)
            throw NrbfError("unsupported stream version " + std::to_string(major) + "." + std::to_string(minor));
        for (;;) {
            if (pos_ == end_) throw NrbfError("the stream ends before its end record");
            // Only peeks at the byte: ReadRecord consumes the type byte itself, so it must still
            // be there for other records.
            if (*pos_ == static_cast<uint8_t>(RecordType::MessageEnd)) {
                ++pos_;
                break;
            }
            RecordValue top = ReadRecord(0);
            if (top.nullRun || !std::holds_alternative<Reference>(top.value))
                throw NrbfError("a top-level record is not an object");
        }
        if (!doc_.Find(doc_.root)) throw NrbfError("the root object " + std::to_string(doc_.root) + " is missing");
        // Moves the document out, so a reader is good for one run.
        return std::move(doc_);
    }

private:
    // --- raw values

    void Need(std::size_t n) const {
        // Compares with the distance to the end instead of forming `pos_ + n`, which for a huge
        // `n` would point outside the buffer.
        if (static_cast<std::size_t>(end_ - pos_) < n) throw NrbfError("the stream is truncated");
    }
    std::size_t Remaining() const { return static_cast<std::size_t>(end_ - pos_); }

    uint8_t ReadByte() {
        Need(1);
        return *pos_++;
    }

    template <typename T>
    T ReadLittle() {
        // The copy below also works where `pos_` is not aligned for T, which is common since
        // records are packed without padding.
        Need(sizeof(T));
        T value;
        std::memcpy(&value, pos_, sizeof(T));  // the platforms we build for are little-endian
        pos_ += sizeof(T);
        return value;
    }

    int32_t ReadInt32() { return ReadLittle<int32_t>(); }

    int32_t ReadCount(const char* what) {
        int32_t n = ReadInt32();
        if (n < 0) throw NrbfError(std::string("negative ") + what);
        return n;
    }

    // The length comes first, seven bits per byte with the lowest group in front; a set high bit
    // means another byte follows. The bytes AC 02 give 0x2C + (2 << 7) = 300. The length counts
    // bytes, not characters, and zero gives an empty string.
    std::string ReadString() {
        uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            if (shift > 28) throw NrbfError("a string length runs past five bytes");
            uint8_t b = ReadByte();
            // The fifth byte adds bits 28 to 30, so a value above 7 would leave the range of a
            // positive int32 or ask for a sixth byte.
            if (shift == 28 && b > 7) throw NrbfError("a string length is out of range");
            length |= static_cast<uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        if (length > 0x7FFFFFFFu) throw NrbfError("a string length is out of range");
        Need(length);
        std::string text(reinterpret_cast<const char*>(pos_), length);
        pos_ += length;
        return text;
    }

    char32_t ReadChar() {
        uint8_t lead = ReadByte();
        // The top bits of the lead byte tell how many continuation bytes follow: 110 one, 1110
        // two, 11110 three. A stray continuation byte matches none of them and gives -1.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        if (extra < 0) throw NrbfError("a char is not UTF-8");
        // The mask keeps the payload bits of the lead. For E2 82 AC, `extra` is 2 and the mask
        // 0x0F, leaving 2; the next bytes make it 0x82 and then 0x20AC.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int i = 0; i < extra; ++i) {
            uint8_t b = ReadByte();
            if ((b & 0xC0) != 0x80) throw NrbfError("a char is not UTF-8");
            c = (c << 6) | (b & 0x3F);
        }
        return c;
    }

    Value ReadPrimitive(PrimitiveType type) {
        switch (type) {
            case PrimitiveType::Boolean:
                return ReadByte() != 0;
            case PrimitiveType::Byte:
                return ReadByte();
            case PrimitiveType::SByte:
                return static_cast<int8_t>(ReadByte());
            case PrimitiveType::Char:
                return ReadChar();
            case PrimitiveType::Decimal:
                return Decimal{ReadString()};
            case PrimitiveType::Double:
                return ReadLittle<double>();
            case PrimitiveType::Single:
                return ReadLittle<float>();
            case PrimitiveType::Int16:
                return ReadLittle<int16_t>();
            case PrimitiveType::UInt16:
                return ReadLittle<uint16_t>();
            case PrimitiveType::Int32:
                return ReadLittle<int32_t>();
            case PrimitiveType::UInt32:
                return ReadLittle<uint32_t>();
            case PrimitiveType::Int64:
                return ReadLittle<int64_t>();
            case PrimitiveType::UInt64:
                return ReadLittle<uint64_t>();
            case PrimitiveType::TimeSpan:
                return TimeSpan{ReadLittle<int64_t>()};
            case PrimitiveType::DateTime:
                return DateTime{ReadLittle<int64_t>()};
            default:
                break;
        }
        throw NrbfError("unknown primitive type " + std::to_string(static_cast<int>(type)));
    }

    // Rejects the values that have no enumerator, which include the gap at 4. Null and String do
    // pass, so callers that go on to ReadPrimitive refuse them first.
    PrimitiveType ReadPrimitiveType() {
        uint8_t raw = ReadByte();
        if (raw == 0 || raw == 4 || raw > 18) throw NrbfError("unknown primitive type " + std::to_string(raw));
        return static_cast<PrimitiveType>(raw);
    }

    // --- bookkeeping

    void TakeSlots(int64_t n) {
        // `slots_` never exceeds the limit, so the unsigned subtraction cannot wrap. With a limit
        // of 10 and 8 taken, 2 more pass and 3 throw. Adding first and comparing afterwards could
        // overflow.
        if (n < 0 || static_cast<uint64_t>(n) > limits_.maxSlots - slots_)
            throw NrbfError("the stream holds more members and elements than allowed");
        slots_ += static_cast<std::size_t>(n);
    }

    void Store(ObjectId id, Node node) {
        // Ids mostly come in ascending order: the hint makes such an insert cheap.
        std::size_t before = doc_.objects.size();
        doc_.objects.emplace_hint(doc_.objects.end(), id, std::move(node));
        // emplace_hint leaves the map alone when the key is taken, so an unchanged size reveals a
        // duplicate id.
        if (doc_.objects.size() == before) throw NrbfError("the object id " + std::to_string(id) + " occurs twice");
    }

    // A library has to be declared before the first record that uses its id; forward mentions
    // throw.
    const std::string& Library(int32_t id) {
        auto it = libraries_.find(id);
        if (it == libraries_.end()) throw NrbfError("unknown library id " + std::to_string(id));
        return it->second;
    }

    // Reads what follows a type tag. How many bytes that takes depends on the tag, so a wrong case
    // here would shift everything read after it.
    TypeInfo ReadAdditionalInfo(BinaryType type) {
        TypeInfo info;
        info.binaryType = type;
        switch (type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                info.primitive = ReadPrimitiveType();
                if (info.primitive == PrimitiveType::Null || info.primitive == PrimitiveType::String)
                    throw NrbfError("a primitive member of type null or string");
                break;
            case BinaryType::SystemClass:
                info.className = ReadString();
                break;
            case BinaryType::Class:
                info.className = ReadString();
                info.library = Library(ReadInt32());
                break;
            case BinaryType::String:
            case BinaryType::Object:
            case BinaryType::ObjectArray:
            case BinaryType::StringArray:
                break;
            default:
                throw NrbfError("unknown member type " + std::to_string(static_cast<int>(type)));
        }
        return info;
    }

    BinaryType ReadBinaryType() {
        uint8_t raw = ReadByte();
        if (raw > 7) throw NrbfError("unknown member type " + std::to_string(raw));
        return static_cast<BinaryType>(raw);
    }

    // --- records

    RecordValue ReadRecord(int depth) {
        // Top-level records have depth 0 and each member or element record is one deeper. The
        // limit bounds the recursion, and with it the call stack, however the input is nested.
        if (depth > limits_.maxDepth) throw NrbfError("records are nested too deeply");
        uint8_t raw = ReadByte();
        // A library record stands in front of the record that names it.
        while (raw == static_cast<uint8_t>(RecordType::BinaryLibrary)) {
            int32_t id = ReadInt32();
            libraries_[id] = ReadString();
            raw = ReadByte();
        }
        auto type = static_cast<RecordType>(raw);
        switch (type) {
            case RecordType::ClassWithId: {
                ObjectId id = ReadInt32();
                ObjectId metaId = ReadInt32();
                // `metaId` names an earlier object whose record carried the layout. Only such
                // records enter `metas_`, so the id of an instance read through this case cannot
                // serve as metadata.
                auto it = metas_.find(metaId);
                if (it == metas_.end()) throw NrbfError("a class refers to unknown metadata " + std::to_string(metaId));
                return ReadClassValues(id, it->second, depth);
            }
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes: {
                bool withTypes =
                    type == RecordType::SystemClassWithMembersAndTypes || type == RecordType::ClassWithMembersAndTypes;
                bool system =
                    type == RecordType::SystemClassWithMembers || type == RecordType::SystemClassWithMembersAndTypes;
                ObjectId id = ReadInt32();
                auto shared = std::make_shared<ClassMeta>();
                ClassMeta& meta = *shared;
                meta.name = ReadString();
                int32_t count = ReadCount("member count");
                // Each name takes at least its length byte, so a count above the bytes left cannot
                // be honest and is refused before the loop.
                if (static_cast<std::size_t>(count) > Remaining()) throw NrbfError("the stream is truncated");
                for (int32_t i = 0; i < count; ++i) meta.memberNames.push_back(ReadString());
                if (withTypes) {
                    std::vector<BinaryType> kinds;
                    // The stream lists the type tags of all members first and their additional
                    // info afterwards, hence two loops instead of one.
                    for (int32_t i = 0; i < count; ++i) kinds.push_back(ReadBinaryType());
                    for (BinaryType kind : kinds) meta.memberTypes.push_back(ReadAdditionalInfo(kind));
                } else {
                    // Without types in the stream, members get the default Object type, so
                    // ReadClassValues reads each one as a full record that tells its own type.
                    meta.memberTypes.assign(meta.memberNames.size(), TypeInfo{});
                }
                if (!system) meta.library = Library(ReadInt32());
                // Registered before the values are read, because a member may be another instance
                // of this class that refers to this very id, as in a linked list.
                metas_.insert_or_assign(id, shared);
                return ReadClassValues(id, shared, depth);
            }
            case RecordType::BinaryObjectString: {
                ObjectId id = ReadInt32();
                Store(id, StringNode{ReadString()});
                return {Reference{id}};
            }
            case RecordType::BinaryArray:
                return ReadBinaryArray(depth);
            case RecordType::MemberPrimitiveTyped: {
                PrimitiveType p = ReadPrimitiveType();
                if (p == PrimitiveType::Null || p == PrimitiveType::String)
                    throw NrbfError("a typed primitive of type null or string");
                return {ReadPrimitive(p)};
            }
            case RecordType::MemberReference:
                // The target may come later in the stream, so it is not looked up here.
                return {Reference{ReadInt32()}};
            case RecordType::ObjectNull:
                return {Null{}};
            case RecordType::ObjectNullMultiple256:
                return {Null{}, ReadByte()};
            case RecordType::ObjectNullMultiple:
                return {Null{}, ReadCount("null run")};
            case RecordType::ArraySinglePrimitive: {
                ObjectId id = ReadInt32();
                int32_t length = ReadCount("array length");
                PrimitiveType p = ReadPrimitiveType();
                if (p == PrimitiveType::Null || p == PrimitiveType::String)
                    throw NrbfError("a primitive array of type null or string");
                // Every element takes at least one byte.
                if (static_cast<std::size_t>(length) > Remaining()) throw NrbfError("the stream is truncated");
                // The whole array is charged before memory is reserved, so an oversized one fails
                // without an allocation.
                TakeSlots(length);
                ArrayNode array{TypeInfo::Of(p), {}};
                array.items.reserve(static_cast<std::size_t>(length));
                for (int32_t i = 0; i < length; ++i) array.items.push_back(ReadPrimitive(p));
                Store(id, std::move(array));
                return {Reference{id}};
            }
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: {
                ObjectId id = ReadInt32();
                int32_t length = ReadCount("array length");
                TypeInfo element;
                element.binaryType = type == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
                return ReadArrayElements(id, std::move(element), length, depth);
            }
            default:
                break;
        }
        throw NrbfError("unsupported record type " + std::to_string(raw));
    }

    // The metadata is held by a shared pointer: a nested record may reuse the id of its metadata.
    RecordValue ReadClassValues(ObjectId id, std::shared_ptr<const ClassMeta> shared, int depth) {
        const ClassMeta& meta = *shared;
        TakeSlots(static_cast<int64_t>(meta.memberNames.size()));
        ClassNode node{meta.name, meta.library, {}};
        node.members.reserve(meta.memberNames.size());
        for (std::size_t i = 0; i < meta.memberNames.size(); ++i) {
            const TypeInfo& type = meta.memberTypes[i];
            Value value;
            if (type.binaryType == BinaryType::Primitive) {
                value = ReadPrimitive(type.primitive);
            } else {
                // Nested objects are stored while their parent is still being read, so object 2
                // inside object 1 enters the map first. A back reference to the parent still
                // works, as it is only an id.
                RecordValue record = ReadRecord(depth + 1);
                // A run covers several places, whereas a member fills exactly one; only arrays can
                // spread it out.
                if (record.nullRun) throw NrbfError("a run of nulls stands for a class member");
                value = std::move(record.value);
            }
            node.members.push_back({meta.memberNames[i], type, std::move(value)});
        }
        Store(id, std::move(node));
        return {Reference{id}};
    }

    RecordValue ReadBinaryArray(int depth) {
        ObjectId id = ReadInt32();
        uint8_t shape = ReadByte();
        if (shape > 5) throw NrbfError("unknown array shape " + std::to_string(shape));
        int32_t rank = ReadCount("array rank");
        if (rank != 1) throw NrbfError("arrays of rank " + std::to_string(rank) + " are not supported");
        int32_t length = ReadCount("array length");
        // Shapes 3 to 5 carry one lower bound per dimension, here one. It is read to keep the
        // cursor in step and then dropped, so items count from 0.
        if (shape >= 3) ReadInt32();  // lower bound of an offset array
        TypeInfo element = ReadAdditionalInfo(ReadBinaryType());
        return ReadArrayElements(id, std::move(element), length, depth);
    }

    RecordValue ReadArrayElements(ObjectId id, TypeInfo element, int32_t length, int depth) {
        ArrayNode array{std::move(element), {}};
        bool primitive = array.element.binaryType == BinaryType::Primitive;
        // Without a null run, every element takes at least one byte; never trust `length` further.
        array.items.reserve(std::min<std::size_t>(static_cast<std::size_t>(length), Remaining()));
        int64_t filled = 0;
        while (filled < length) {
            if (primitive) {
                // Charged one at a time, since `length` has not been checked against the bytes
                // left on this path.
                TakeSlots(1);
                array.items.push_back(ReadPrimitive(array.element.primitive));
                ++filled;
                continue;
            }
            RecordValue record = ReadRecord(depth + 1);
            int64_t run = record.nullRun ? record.nullRun : 1;
            // Checked before anything is inserted: a five-byte record can claim two billion nulls.
            // With length 5 and 3 filled, a run of 2 fits and a run of 3 throws.
            if (run > length - filled) throw NrbfError("a run of nulls runs past the end of its array");
            TakeSlots(run);
            if (record.nullRun) {
                array.items.insert(array.items.end(), static_cast<std::size_t>(run), Null{});
            } else {
                array.items.push_back(std::move(record.value));
            }
            filled += run;
        }
        Store(id, std::move(array));
        return {Reference{id}};
    }

    const uint8_t* pos_;
    const uint8_t* end_;
    ReadLimits limits_;
    // Members and elements taken so far, summed over the whole stream, so many small objects count
    // as much as one big array.
    std::size_t slots_ = 0;
    Document doc_;
    std::unordered_map<int32_t, std::string> libraries_;
    std::unordered_map<ObjectId, std::shared_ptr<const ClassMeta>> metas_;
};

}  // namespace

// The document owns copies of all text, so `bytes` may go away once this returns.
Document Read(std::span<const uint8_t> bytes, const ReadLimits& limits) { return Reader(bytes, limits).Run(); }

}  // namespace platform::nrbf
