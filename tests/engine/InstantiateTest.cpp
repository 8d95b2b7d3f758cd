/*
 * Checks how Instantiate copies objects with their components and children, and how transforms
 * place them. The small components below record what happened to them: which label Awake saw, and
 * how often OnCloned ran. A test builds a template by hand, clones it and compares both sides:
 * links within the copied tree must lead to the copy's own parts, and links out of it must still
 * lead to the shared object. The last test covers parenting, sibling order and world placement
 * without cloning.
 */
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {

class Label : public Component {
public:
    std::string text;
};

// A list row as the menus build them: links to its own label and to a shared owner outside.
class Row : public Component {
public:
    // Links into the row's own tree, which a clone must point at its own children.
    Ref<Label> label;
    Ref<GameObject> icon;
    // Mixes links of both kinds, so that remapping is checked for each element of a container too.
    std::vector<Ref<Label>> extra;
    Ref<Label> outside;
    // Stays null until Awake runs, which shows both when it ran and which label was linked then.
    Label* labelSeenInAwake = nullptr;
    int clonedCalls = 0;
    void Awake() override { labelSeenInAwake = label.get(); }
    void OnCloned(const Component&) override { ++clonedCalls; }
};

// Owns something that must not be shared; it opts out of cloning.
class Device : public Component {
public:
    // Instantiate leaves out a component with this flag and logs a warning; the rest of the object
    // is still copied. The unique_ptr buffers would make a member-wise copy impossible anyway.
    static constexpr bool cloneable = false;
    std::vector<std::unique_ptr<int>> buffers;
};

class InstantiateTest : public testing_support::EngineTest {};

TEST_F(InstantiateTest, ClonedRowPointsAtItsOwnChildrenNotTheTemplates) {
    GameObject* list = GameObject::Create("List");
    GameObject* shared = GameObject::Create("Shared");
    auto* sharedLabel = shared->AddComponent<Label>();

    GameObject* rowTemplate = GameObject::Create("rowTemplate", list->transform());
    // Hidden before Row is added, so Awake does not run on the template. The clone takes over the
    // hidden state, which lets the test look at it before its own Awake.
    rowTemplate->SetActive(false);
    auto* row = rowTemplate->AddComponent<Row>();
    GameObject* title = GameObject::Create("Title", rowTemplate->transform());
    row->label = title->AddComponent<Label>();
    row->label->text = "template";
    row->icon = GameObject::Create("Icon", rowTemplate->transform());
    // The first element lies inside the template and the second outside, so after cloning the
    // first must change and the second must not.
    row->extra = {row->label, sharedLabel};
    row->outside = sharedLabel;
    rowTemplate->transform()->SetLocalPosition({1, 2, 3});

    // Given a component, Instantiate copies its whole object under the new parent and returns the
    // matching component of the copy.
    Row* clone = Instantiate(row, list->transform());
    ASSERT_NE(clone, nullptr);
    GameObject* cloneObject = clone->gameObject();
    EXPECT_EQ(cloneObject->name, "rowTemplate(Clone)");
    EXPECT_EQ(cloneObject->transform()->parent(), list->transform());
    EXPECT_EQ(cloneObject->transform()->localPosition(), Vector3(1, 2, 3));
    EXPECT_FALSE(cloneObject->activeSelf());  // as the template

    Transform* cloneTitle = cloneObject->transform()->Find("Title");
    ASSERT_NE(cloneTitle, nullptr);
    // Find goes by name, so this makes sure that it found a copied title and not the template's.
    EXPECT_NE(cloneTitle, title->transform());
    EXPECT_EQ(clone->label.get(), cloneTitle->gameObject()->GetComponent<Label>());
    EXPECT_EQ(clone->label->text, "template");
    EXPECT_EQ(clone->icon.get(), cloneObject->transform()->Find("Icon")->gameObject());
    EXPECT_EQ(clone->extra[0].get(), clone->label.get());
    EXPECT_EQ(clone->extra[1].get(), sharedLabel);
    EXPECT_EQ(clone->outside.get(), sharedLabel);
    EXPECT_EQ(clone->clonedCalls, 1);

    // The template keeps its own links; changing the clone leaves it alone.
    clone->label->text = "row 1";
    // Remapping must write to the clone's links only; the template is cloned again for further
    // rows.
    EXPECT_EQ(row->label.get(), title->GetComponent<Label>());
    EXPECT_EQ(row->label->text, "template");

    // Awake runs on activation, with the links already remapped.
    EXPECT_EQ(clone->labelSeenInAwake, nullptr);
    cloneObject->SetActive(true);
    EXPECT_EQ(clone->labelSeenInAwake, clone->label.get());
}

TEST_F(InstantiateTest, CloningAGameObjectCopiesTheWholeSubtreeInOrder) {
    GameObject* original = GameObject::Create("Stage");
    for (const char* name : {"a", "b", "c"}) GameObject::Create(name, original->transform());
    // Switches off the middle child, b, so that a lost flag or a changed order would show.
    original->transform()->GetChild(1)->gameObject()->SetActive(false);
    original->AddComponent<Device>();
    GameObject* copy = Instantiate(original);
    ASSERT_EQ(copy->transform()->childCount(), 3);
    EXPECT_EQ(copy->GetComponent<Device>(), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "cannot be copied"));
    EXPECT_EQ(copy->transform()->GetChild(0)->gameObject()->name, "a");
    EXPECT_EQ(copy->transform()->GetChild(2)->gameObject()->name, "c");
    EXPECT_FALSE(copy->transform()->GetChild(1)->gameObject()->activeSelf());
    EXPECT_EQ(copy->transform()->parent(), nullptr);
    // Without a parent given, the copy becomes a root too, placed directly after the original.
    EXPECT_EQ(copy->transform()->GetSiblingIndex(), original->transform()->GetSiblingIndex() + 1);
}

TEST_F(InstantiateTest, HiddenPartsOfAClonedRowStayHidden) {
    // A row template waiting in a hidden holder, with a hidden badge picture two levels down.
    GameObject* holder = GameObject::Create("Templates");
    holder->SetActive(false);
    // The row is itself switched on and hidden only by its holder, so its copy shows as soon as it
    // stands under the visible list.
    GameObject* row = GameObject::Create("Row", holder->transform());
    GameObject* badge = GameObject::Create("Badge", row->transform());
    GameObject* picture = GameObject::Create("Picture", badge->transform());
    picture->AddComponent<Label>();
    picture->SetActive(false);
    GameObject* list = GameObject::Create("List");

    GameObject* copy = Instantiate(row, list->transform());
    Step();
    GameObject* copiedBadge = copy->transform()->GetChild(0)->gameObject();
    GameObject* copiedPicture = copiedBadge->transform()->GetChild(0)->gameObject();
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_TRUE(copiedBadge->activeInHierarchy());
    // The picture is switched off itself, and that travels with the copy: a visible parent does
    // not turn it on, and its component stays disabled with it.
    EXPECT_FALSE(copiedPicture->activeSelf());
    EXPECT_FALSE(copiedPicture->activeInHierarchy());
    EXPECT_FALSE(copiedPicture->GetComponent<Label>()->isActiveAndEnabled());
    copiedPicture->SetActive(true);
    EXPECT_TRUE(copiedPicture->activeInHierarchy());
    EXPECT_TRUE(copiedPicture->GetComponent<Label>()->isActiveAndEnabled());

    // A template that is itself hidden gives a hidden copy, children and all.
    GameObject* hidden = GameObject::Create("Hidden");
    GameObject::Create("Child", hidden->transform());
    hidden->SetActive(false);
    GameObject* hiddenCopy = Instantiate(hidden, list->transform());
    EXPECT_FALSE(hiddenCopy->activeInHierarchy());
    // The child is switched on but hidden through its parent, so activating the parent alone
    // brings it back.
    EXPECT_FALSE(hiddenCopy->transform()->GetChild(0)->gameObject()->activeInHierarchy());
    hiddenCopy->SetActive(true);
    EXPECT_TRUE(hiddenCopy->transform()->GetChild(0)->gameObject()->activeInHierarchy());
}

TEST_F(InstantiateTest, TransformHierarchyAndPlacement) {
    GameObject* parent = GameObject::Create("P");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    parent->transform()->SetLocalScale({2, 2, 2});
    GameObject* child = GameObject::Create("C", parent->transform());
    // Local (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved by the parent's 10,
    // which gives (12, 0, 0).
    child->transform()->SetLocalPosition({0, 0, 1});
    // Forward of a parent turned 90 degrees right is world +x; scaled by 2.
    EXPECT_EQ(child->transform()->position(), Vector3(12, 0, 0));

    // Reparenting keeps the world placement by default.
    child->transform()->SetParent(nullptr);
    EXPECT_EQ(child->transform()->position(), Vector3(12, 0, 0));
    EXPECT_TRUE(child->transform()->rotation() == Quaternion::Euler(0, 90, 0));
    // With false the local values are kept, not the world placement: (12, 0, 0) is scaled to 24,
    // turned to z = -24 and moved to x = 10.
    child->transform()->SetParent(parent->transform(), false);
    // The old world values now count as local ones: +x turns to -z under the parent.
    EXPECT_EQ(child->transform()->position(), Vector3(10, 0, -24));

    GameObject* second = GameObject::Create("D", parent->transform());
    // C is already under the parent at index 0, so D comes second until it is moved to the front.
    EXPECT_EQ(second->transform()->GetSiblingIndex(), 1);
    second->transform()->SetAsFirstSibling();
    EXPECT_EQ(parent->transform()->GetChild(0), second->transform());

    child->transform()->SetParent(nullptr);
    child->transform()->SetPosition({0, 0, 0});
    child->transform()->LookAt(Vector3(0, 0, -5));
    EXPECT_EQ(child->transform()->forward(), Vector3(0, 0, -1));

    // An object never becomes its own descendant.
    parent->transform()->SetParent(second->transform());
    EXPECT_EQ(parent->transform()->parent(), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "descendant"));
}

}  // namespace
