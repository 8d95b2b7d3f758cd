#include "maps/Prefs.h"

#include "engine/core/Log.h"

using namespace platform::nrbf;

Prefs::Prefs() {
    skills = {Skill{"Time travel", "TimeTravelDescription", 0, 600},
              Skill{"Explosion", "ExplosionDescription", 0, 400}};
    boosters = {Booster{"Coins booster (x2)", "DoubleCoins", 0, 1000},
                Booster{"Coins decelerator (/2)", "DivideCoins", 0, 1500}};
    // The member initialisers have already run, so boughtSabers holds its seven flags here and the
    // list mirrors them: saber 0 is bought, 1 to 6 are not.
    for (std::size_t i = 0; i < boughtSabers.size(); ++i)
        sabers.push_back(Saber{static_cast<int32_t>(i), boughtSabers[i]});
}

// A track without an entry answers 0, the same as a stored 0. Looking it up with find adds nothing
// to the map, which is written to the file.
int32_t Prefs::GetRateState(const std::string& trackname) const {
    auto it = _states.find(trackname);
    return it == _states.end() ? 0 : it->second;
}

// Adds the track or overwrites its value. Setting 0 keeps an entry rather than removing it.
void Prefs::SetRateState(const std::string& trackname, int32_t value) { _states[trackname] = value; }

// Right after FromDocument this answers 0 for every track, because the stored records are not
// taken over.
int32_t Prefs::GetRecord(const std::string& trackname) const {
    auto it = _records.find(trackname);
    return it == _records.end() ? 0 : it->second;
}

namespace maps::prefs_file {
namespace {

// Every field of the record with its stored name, in stored order.
template <typename P, typename F>
void ForEachField(P& p, F&& f) {
    // P is const Prefs when writing and Prefs when reading, so one list serves both. The order of
    // the calls becomes the member order in the file, and the strings are the keys for reading:
    // after a change to one, files holding the former name fall back to the default for that
    // field.
    f("hasAchiv_Blinked", p.hasAchiv_Blinked);
    f("hasAchiv_Uff", p.hasAchiv_Uff);
    f("hasAchiv_NewMapNewLife", p.hasAchiv_NewMapNewLife);
    f("hasAchiv_ThatsMy", p.hasAchiv_ThatsMy);
    f("hasAchiv_Hardcore", p.hasAchiv_Hardcore);
    f("hasAchiv_ShoppingSpree", p.hasAchiv_ShoppingSpree);
    f("hasAchiv_MadeInChina", p.hasAchiv_MadeInChina);
    f("hasAchiv_Terrible", p.hasAchiv_Terrible);
    f("postProcessing", p.postProcessing);
    f("bloom", p.bloom);
    f("bloomQuality", p.bloomQuality);
    f("bloomPower", p.bloomPower);
    f("sliceSound", p.sliceSound);
    f("sliceSoundVolume", p.sliceSoundVolume);
    f("sliceEffect", p.sliceEffect);
    f("menuMusic", p.menuMusic);
    f("trackTextSide", p.trackTextSide);
    f("sortTracks", p.sortTracks);
    f("sortUsers", p.sortUsers);
    f("enableFingerPause", p.enableFingerPause);
    f("vibrationTime", p.vibrationTime);
    f("musicSpeed", p.musicSpeed);
    f("cubeSpeed", p.cubeSpeed);
    f("noArrows", p.noArrows);
    f("noLines", p.noLines);
    f("selectedMapId", p.selectedMapId);
    f("mapUnlocked0", p.mapUnlocked0);
    f("mapUnlocked1", p.mapUnlocked1);
    f("mapUnlocked2", p.mapUnlocked2);
    f("mapUnlocked3", p.mapUnlocked3);
    f("coins", p.coins);
    // Still written, so that the stored class keeps this member, although reading passes over it.
    f("_records", p._records);
    f("_states", p._states);
    f("showLeaderboardTip", p.showLeaderboardTip);
    f("prevPlay", p.prevPlay);
    f("daysPlayed", p.daysPlayed);
    f("lastPollId", p.lastPollId);
    f("lastPollAnswer", p.lastPollAnswer);
    f("shopTutorial", p.shopTutorial);
    f("skillSelected", p.skillSelected);
    f("skills", p.skills);
    f("selectedBooster", p.selectedBooster);
    f("boosters", p.boosters);
    f("selectedSaber", p.selectedSaber);
    f("selectedLeftSaberId", p.selectedLeftSaberId);
    f("selectedRightSaberId", p.selectedRightSaberId);
    f("boughtSabers", p.boughtSabers);
    f("sabers", p.sabers);
    f("colorPower", p.colorPower);
    f("selectedSaberEffect", p.selectedSaberEffect);
    f("boughtSaberEffects", p.boughtSaberEffects);
    f("saberEffectsCosts", p.saberEffectsCosts);
    f("showedEditorAvailableWindow", p.showedEditorAvailableWindow);
}

template <typename R, typename F>
void ForEachItemField(R& r, F&& f) {
    // The const is stripped because the encoder passes const records and the decoder passes ones
    // it can change. Without that, a const Saber would fall into the other branch, whose members
    // it lacks.
    if constexpr (std::is_same_v<std::remove_const_t<R>, Saber>) {
        f("id", r.id);
        f("isBought", r.isBought);
    } else {
        f("name", r.name);
        f("description", r.description);
        f("count", r.count);
        f("cost", r.cost);
    }
}

template <typename R>
constexpr const char* ItemClass() {
    // These strings go into the item class, the array type and the list's type name, so they
    // belong to the file format and do not follow a renaming of the C++ structs.
    if constexpr (std::is_same_v<R, Skill>)
        return "Skill";
    else if constexpr (std::is_same_v<R, Booster>)
        return "Booster";
    else
        return "Saber";
}

// Strings at namespace scope in one file are built from top to bottom, so each must stay below the
// ones it is made from.
const std::string kCorlib = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
const std::string kStringType = "[System.String, " + kCorlib + "]";
const std::string kIntType = "[System.Int32, " + kCorlib + "]";
// Each type argument brings its own brackets, which with the outer pair gives the form
// `2[[System.String, ...],[System.Int32, ...]] that .NET uses for generic type names.
const std::string kDictionary = "System.Collections.Generic.Dictionary`2[" + kStringType + "," + kIntType + "]";
const std::string kComparer = "System.Collections.Generic.GenericEqualityComparer`1[" + kStringType + "]";
const std::string kPair = "System.Collections.Generic.KeyValuePair`2[" + kStringType + "," + kIntType + "]";

std::string ListClass(const char* item) {
    return std::string("System.Collections.Generic.List`1[[") + item + ", " + kGameLibrary + "]]";
}

// The bucket count .NET's dictionary has after adding `count` keys one by one; a reader rebuilds
// the table only when it is not zero.
int32_t HashSize(std::size_t count) {
    static constexpr int32_t kPrimes[] = {
        3,      7,       11,      17,      23,      29,      37,      47,      59,      71,      89,      107,
        131,    163,     197,     239,     293,     353,     431,     521,     631,     761,     919,     1103,
        1327,   1597,    1931,    2333,    2801,    3371,    4049,    4861,    5839,    7013,    8419,    10103,
        12143,  14591,   17519,   21023,   25229,   30293,   36353,   43627,   52361,   62851,   75431,   90523,
        108631, 130363,  156437,  187751,  225307,  270371,  324449,  389357,  467237,  560689,  672827,  807403,
        968897, 1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
    // Finds the smallest listed prime that is at least min. Beyond the end of the table it tries
    // odd numbers one after another, dividing by odd numbers up to the square root.
    auto prime = [&](int32_t min) {
        for (int32_t p : kPrimes)
            if (p >= min) return p;
        for (int32_t candidate = min | 1;; candidate += 2) {
            bool isPrime = true;
            for (int32_t d = 3; d * d <= candidate && isPrime; d += 2) isPrime = candidate % d != 0;
            if (isPrime) return candidate;
        }
    };
    if (count == 0) return 0;
    // Growth takes the first prime from twice the size upwards: 3, then 7 (from 6), then 17 (from
    // 14). So 3 keys give 3, 4 keys give 7 and 10 keys give 17.
    int32_t size = 3;
    while (static_cast<std::size_t>(size) < count) size = prime(2 * size);
    return size;
}

// Appends fields to a class node. Plain values are stored in the member itself, while texts,
// dictionaries, lists and arrays become objects of their own in the document, and the member holds
// a reference to them. The overload is chosen by the C++ type, so a field's type decides its
// stored form.
class Encoder {
public:
    explicit Encoder(Document& doc) : doc_(doc) {}

    Reference Text(const std::string& value) { return doc_.Add(StringNode{value}); }

    void Put(ClassNode& node, const char* name, bool v) {
        node.members.push_back({name, TypeInfo::Of(PrimitiveType::Boolean), v});
    }
    void Put(ClassNode& node, const char* name, int32_t v) {
        node.members.push_back({name, TypeInfo::Of(PrimitiveType::Int32), v});
    }
    void Put(ClassNode& node, const char* name, float v) {
        node.members.push_back({name, TypeInfo::Of(PrimitiveType::Single), v});
    }
    void Put(ClassNode& node, const char* name, DateTime v) {
        node.members.push_back({name, TypeInfo::Of(PrimitiveType::DateTime), v});
    }
    // An absent text is stored as null and an empty one as a text object, so the two stay distinct
    // in the file.
    void Put(ClassNode& node, const char* name, const std::optional<std::string>& v) {
        node.members.push_back({name, TypeInfo::String(), v ? Value{Text(*v)} : Value{Null{}}});
    }

    void Put(ClassNode& node, const char* name, const std::map<std::string, int32_t>& map) {
        // An empty node takes the dictionary's id before its contents are added. The finished node
        // is put under that id at the end, so references handed out meanwhile stay valid.
        Reference dict = doc_.Add(ClassNode{});
        // The comparer is created once and shared by the dictionaries of one document.
        if (!comparer_.id) comparer_ = doc_.Add(ClassNode{kComparer, "", {}});
        ClassNode d{kDictionary, "", {}};
        // Counts one change per key, as if the keys had been added one by one to a new dictionary.
        d.members.push_back({"Version", TypeInfo::Of(PrimitiveType::Int32), static_cast<int32_t>(map.size())});
        d.members.push_back({"Comparer", TypeInfo::System(kComparer), comparer_});
        d.members.push_back({"HashSize", TypeInfo::Of(PrimitiveType::Int32), HashSize(map.size())});
        // An empty map gets no "KeyValuePairs" member, in line with its hash size of 0. The
        // decoder reads a missing member as an empty map.
        if (!map.empty()) {
            ArrayNode pairs{TypeInfo::System(kPair), {}};
            Reference array = doc_.Add(ArrayNode{});
            pairs.items.reserve(map.size());
            for (const auto& [key, value] : map) {
                ClassNode pair{kPair, "", {}};
                pair.members.reserve(2);
                pair.members.push_back({"key", TypeInfo::String(), Text(key)});
                pair.members.push_back({"value", TypeInfo::Of(PrimitiveType::Int32), value});
                // Key/value pairs are value types: .NET writes them inline under negative ids.
                ObjectId id = --nextValueId_;
                doc_.objects.emplace(id, std::move(pair));
                pairs.items.push_back(Reference{id});
            }
            doc_.objects[array.id] = std::move(pairs);
            d.members.push_back({"KeyValuePairs", TypeInfo::System(kPair + "[]"), array});
        }
        doc_.objects[dict.id] = std::move(d);
        node.members.push_back({name, TypeInfo::System(kDictionary), dict});
    }

    // Writes a List with its three members. The list and its backing array take their ids before
    // the records do, and each record is then filled through the Put overloads for its own fields.
    template <typename R>
    void Put(ClassNode& node, const char* name, const std::vector<R>& list) {
        const char* item = ItemClass<R>();
        Reference listRef = doc_.Add(ClassNode{});
        Reference itemsRef = doc_.Add(ArrayNode{});
        // A list's backing array grows from 4 by doubling; the slots past its size are null.
        std::size_t capacity = list.empty() ? 0 : 4;
        while (capacity < list.size()) capacity *= 2;
        ArrayNode items{TypeInfo::Class(item, kGameLibrary), {}};
        for (const R& record : list) {
            Reference ref = doc_.Add(ClassNode{});
            ClassNode c{item, kGameLibrary, {}};
            ForEachItemField(record, [&](const char* field, const auto& value) { Put(c, field, value); });
            doc_.objects[ref.id] = std::move(c);
            items.items.push_back(ref);
        }
        // Pads with nulls up to the capacity: the seven default sabers fill 7 of 8 slots, the two
        // skills 2 of 4. "_size" tells a reader where the real entries end.
        items.items.resize(capacity, Null{});
        doc_.objects[itemsRef.id] = std::move(items);
        ClassNode l{ListClass(item), "", {}};
        l.members.push_back({"_items", TypeInfo::Class(std::string(item) + "[]", kGameLibrary), itemsRef});
        l.members.push_back({"_size", TypeInfo::Of(PrimitiveType::Int32), static_cast<int32_t>(list.size())});
        l.members.push_back({"_version", TypeInfo::Of(PrimitiveType::Int32), static_cast<int32_t>(list.size())});
        doc_.objects[listRef.id] = std::move(l);
        node.members.push_back({name, TypeInfo::System(ListClass(item)), listRef});
    }

    // Being a plain function, this wins over the record list template for vector<bool>, so flags
    // are stored as a bare array and not as a List. The int32_t overload below works the same way.
    void Put(ClassNode& node, const char* name, const std::vector<bool>& array) {
        ArrayNode a{TypeInfo::Of(PrimitiveType::Boolean), {}};
        for (bool b : array) a.items.push_back(b);
        node.members.push_back({name, TypeInfo::PrimitiveArray(PrimitiveType::Boolean), doc_.Add(std::move(a))});
    }

    void Put(ClassNode& node, const char* name, const std::vector<int32_t>& array) {
        ArrayNode a{TypeInfo::Of(PrimitiveType::Int32), {}};
        for (int32_t v : array) a.items.push_back(v);
        node.members.push_back({name, TypeInfo::PrimitiveArray(PrimitiveType::Int32), doc_.Add(std::move(a))});
    }

private:
    Document& doc_;
    // Id 0 means that no comparer has been added yet.
    Reference comparer_{0};
    // Runs on from one dictionary to the next, so pair ids do not clash: two records and one state
    // get -1, -2 and -3.
    ObjectId nextValueId_ = 0;
};

// Reads stored values back into fields that already hold their defaults. `where` is the path used
// in warnings, such as "skills.cost", and grows as the reading goes deeper. A wrong type leads to
// a warning rather than an exception, so one bad field does not stop the others from loading.
class Decoder {
public:
    explicit Decoder(const Document& doc) : doc_(doc) {}

    // Each Take leaves `out` alone when the stored value is null or of another type.
    void Take(const std::string& where, const Value& v, bool& out) { TakePrimitive(where, v, out); }
    void Take(const std::string& where, const Value& v, int32_t& out) { TakePrimitive(where, v, out); }
    void Take(const std::string& where, const Value& v, float& out) { TakePrimitive(where, v, out); }
    void Take(const std::string& where, const Value& v, DateTime& out) { TakePrimitive(where, v, out); }

    void Take(const std::string& where, const Value& v, std::optional<std::string>& out) {
        if (std::holds_alternative<Null>(v)) return;
        const Node* node = Ref(v);
        if (const auto* text = node ? std::get_if<StringNode>(node) : nullptr) {
            out = text->value;
        } else {
            Mismatch(where);
        }
    }

    void Take(const std::string& where, const Value& v, std::map<std::string, int32_t>& out) {
        if (std::holds_alternative<Null>(v)) return;
        const ClassNode* dict = doc_.FindClass(v);
        if (!dict) return Mismatch(where);
        // Filled apart from `out`, so that a mismatch found on the way leaves the default map
        // whole.
        std::map<std::string, int32_t> read;
        if (const Member* pairs = dict->Find("KeyValuePairs"); pairs && !std::holds_alternative<Null>(pairs->value)) {
            const ArrayNode* array = doc_.FindArray(pairs->value);
            if (!array) return Mismatch(where);
            const std::string keyWhere = where + " key";
            for (const Value& item : array->items) {
                const ClassNode* pair = doc_.FindClass(item);
                const Member* key = pair ? pair->Find("key") : nullptr;
                const Member* value = pair ? pair->Find("value") : nullptr;
                std::optional<std::string> k;
                int32_t n = 0;
                bool valueOk = value && std::holds_alternative<int32_t>(value->value);
                // A null or wrongly typed key leaves k empty, and the check below then skips the
                // entry.
                if (key) Take(keyWhere, key->value, k);
                if (!k || !valueOk) {
                    engine::Log::Warning(
                        "prefs", "Prefs: an entry of " + where + " is not a text key with a number; it is skipped");
                    continue;
                }
                n = std::get<int32_t>(value->value);
                // emplace does not overwrite an existing key, so its false result reveals the
                // duplicate, and the assignment below lets the later value win.
                if (!read.emplace(*k, n).second) {
                    engine::Log::Warning(
                        "prefs", "Prefs: " + where + " holds the key \"" + *k + "\" twice; the last one is kept");
                    read[*k] = n;
                }
            }
        }
        // Replaces the whole map, also with an empty one when the dictionary had no pairs.
        out = std::move(read);
    }

    // Reads a List of records. The result replaces the default list instead of being merged with
    // it, so a stored list of one skill leaves one skill.
    template <typename R>
    void Take(const std::string& where, const Value& v, std::vector<R>& out) {
        if (std::holds_alternative<Null>(v)) return;
        const ClassNode* list = doc_.FindClass(v);
        const Member* items = list ? list->Find("_items") : nullptr;
        const Member* size = list ? list->Find("_size") : nullptr;
        const ArrayNode* array = items ? doc_.FindArray(items->value) : nullptr;
        if (!array || !size || !std::holds_alternative<int32_t>(size->value)) return Mismatch(where);
        // Keeps the count between 0 and the number of slots, so a negative or too large "_size"
        // cannot lead outside the array. For 2 records in 4 slots it is 2, and the null padding is
        // not read.
        auto count = static_cast<std::size_t>(std::max<int32_t>(0, std::get<int32_t>(size->value)));
        count = std::min(count, array->items.size());
        std::vector<R> read;
        for (std::size_t i = 0; i < count; ++i) {
            // Fields that are missing or mismatched keep the values of an empty record, such as a
            // cost of 0, not those of the default skill or booster at this position.
            R record{};
            const ClassNode* stored = doc_.FindClass(array->items[i]);
            if (stored) {
                ForEachItemField(record, [&](const char* field, auto& value) {
                    if (const Member* m = stored->Find(field)) Take(where + "." + field, m->value, value);
                });
            } else {
                engine::Log::Warning("prefs", "Prefs: an entry of " + where + " is empty");
            }
            // An empty entry is added as well, so the records after it keep their positions.
            read.push_back(std::move(record));
        }
        out = std::move(read);
    }

    // Stored arrays take the length of the default one: missing entries keep their defaults.
    template <typename T>
    void Take(const std::string& where, const Value& v,
              std::vector<T>& out) requires(std::is_same_v<T, bool> || std::is_same_v<T, int32_t>) {
        if (std::holds_alternative<Null>(v)) return;
        const ArrayNode* array = doc_.FindArray(v);
        if (!array) return Mismatch(where);
        // Stops at the shorter of the two lengths. With seven default flags and three stored ones,
        // flags 3 to 6 keep their defaults; of nine stored ones, the last two are ignored.
        for (std::size_t i = 0; i < out.size() && i < array->items.size(); ++i) {
            if (const T* item = std::get_if<T>(&array->items[i])) {
                out[i] = *item;
            } else {
                // Ends the reading of this array: entries before the bad one are already taken
                // over, and those from it onwards keep their defaults.
                return Mismatch(where + "[" + std::to_string(i) + "]");
            }
        }
    }

private:
    template <typename T>
    void TakePrimitive(const std::string& where, const Value& v, T& out) {
        if (std::holds_alternative<Null>(v)) return;
        // The stored type must match exactly, with no conversion: an Int32 stored for a float
        // field counts as a mismatch.
        if (const T* value = std::get_if<T>(&v)) {
            out = *value;
        } else {
            Mismatch(where);
        }
    }

    // Gives null both for a value that is no reference and for a reference whose object is not
    // found, so callers test once.
    const Node* Ref(const Value& v) const {
        const auto* ref = std::get_if<Reference>(&v);
        return ref ? doc_.Find(ref->id) : nullptr;
    }

    static void Mismatch(const std::string& where) {
        engine::Log::Warning("prefs", "Prefs: the stored " + where + " is not of its type; the default is kept");
    }

    const Document& doc_;
};

}  // namespace

Document ToDocument(const Prefs& prefs) {
    Document doc;
    // The root takes its id before any field adds objects. Its node is built separately and put in
    // place once all the members are there.
    Reference root = doc.Add(ClassNode{});
    doc.root = root.id;
    Encoder encoder(doc);
    ClassNode node{"Prefs", kGameLibrary, {}};
    // The generic lambda is instantiated for each field type, so a type without a fitting Put
    // fails to compile.
    ForEachField(prefs, [&](const char* name, const auto& value) { encoder.Put(node, name, value); });
    doc.objects[root.id] = std::move(node);
    return doc;
}

Prefs FromDocument(const Document& document) {
    const ClassNode& stored = document.Root();
    // Checked before anything is read, so a file with some other record raises an error instead of
    // passing as a record full of defaults.
    if (stored.name != "Prefs") throw NrbfError("the stored record is a " + stored.name + ", not Prefs");
    Prefs prefs;
    Decoder decoder(document);
    ForEachField(prefs, [&](const char* name, auto& value) {
        // Compares the text, not the pointers. Skipping the field here leaves the map empty, as
        // the constructor made it.
        if (std::string_view(name) == "_records") return;
        // Members are found by name, so their order in the file does not matter when reading, and
        // stored members that are not in the list are ignored.
        if (const Member* member = stored.Find(name)) decoder.Take(name, member->value, value);
    });
    return prefs;
}

}  // namespace maps::prefs_file
