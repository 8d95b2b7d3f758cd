/*
 * Follows references through an object graph held as a map of nodes by id: the typed lookups
 * unwrap the reference in a value, find its node and answer nullptr when the value or the node is
 * of another kind.
 */
#include "platform/serial/NrbfDocument.h"

#include <algorithm>

namespace platform::nrbf {

const Member* ClassNode::Find(std::string_view memberName) const {
    for (const auto& member : members)
        if (member.name == memberName) return &member;
    return nullptr;
}

const Node* Document::Find(ObjectId id) const {
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : &it->second;
}

const ClassNode* Document::FindClass(const Value& value) const {
    const auto* ref = std::get_if<Reference>(&value);
    if (!ref) return nullptr;
    const Node* node = Find(ref->id);
    return node ? std::get_if<ClassNode>(node) : nullptr;
}

const ArrayNode* Document::FindArray(const Value& value) const {
    const auto* ref = std::get_if<Reference>(&value);
    if (!ref) return nullptr;
    const Node* node = Find(ref->id);
    return node ? std::get_if<ArrayNode>(node) : nullptr;
}

// Null is tested first, because absent text is legal here, while a dangling reference or one to
// another kind of node throws.
std::optional<std::string> Document::String(const Value& value) const {
    if (std::holds_alternative<Null>(value)) return std::nullopt;
    if (const auto* ref = std::get_if<Reference>(&value)) {
        const Node* node = Find(ref->id);
        if (const auto* text = node ? std::get_if<StringNode>(node) : nullptr) return text->value;
    }
    throw NrbfError("a value that should be a string is not one");
}

const ClassNode& Document::Root() const {
    const Node* node = Find(root);
    const auto* root_class = node ? std::get_if<ClassNode>(node) : nullptr;
    if (!root_class) throw NrbfError("the stream's root is not a class instance");
    return *root_class;
}

Reference Document::Add(Node node) {
    // Ids start at 1 and go on after the highest key: with objects 2 and 7 the next is 8, and gaps
    // are not refilled.
    ObjectId id = objects.empty() ? 1 : std::max<ObjectId>(objects.rbegin()->first + 1, 1);
    objects.emplace_hint(objects.end(), id, std::move(node));
    return Reference{id};
}

}  // namespace platform::nrbf
