/*
 * Checks the helpers that fill, refresh, extend and clear a list of rows copied from a template.
 * The fixture builds a container whose child 0 is the template; the list tests call a helper on it
 * and read the result back, mostly through Rows(), which skips that child. Row actions write text
 * into a RowView, so the text shows which record reached which row. Because the template takes
 * index 0, a list of n rows has n + 1 children. Results are read straight after the call, with no
 * frame run in between.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/ui/RectTransform.h"
#include "kit/HelperUI.h"

using namespace engine;
using namespace engine::ui;
using InGame::Helpers::HelperUI;

namespace {

// The view of one row: it remembers what it was filled with.
class RowView : public Component {
public:
    std::string shown;
};

class HelperUITest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        container = CreateUiObject("List", nullptr)->transform();
        GameObject* templ = CreateUiObject("rowTemplate", container);
        // This text marks a copy whose action did not finish: such a row still shows "template".
        templ->AddComponent<RowView>()->shown = "template";
    }

    // Valid only while the container has a first child, so not after ClearContentAll.
    GameObject* Template() const { return container->GetChild(0)->gameObject(); }

    // What each shown row holds, after the template, in child order.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 1; i < container->childCount(); ++i) {
            GameObject* row = container->GetChild(i)->gameObject();
            // An inactive row gets the prefix "hidden ", so a comparison with the plain texts also
            // proves that the copies are active while their template is not.
            rows.push_back((row->activeSelf() ? "" : "hidden ") + row->GetComponent<RowView>()->shown);
        }
        return rows;
    }

    void AddOldRows(int count) {
        for (int i = 0; i < count; ++i)
            CreateUiObject("old", container)->AddComponent<RowView>()->shown = "old " + std::to_string(i);
    }

    Transform* container = nullptr;
    std::function<void(RowView*, const std::string&)> fill = [](RowView* v, const std::string& s) { v->shown = s; };
};

TEST_F(HelperUITest, FillBySequenceReplacesOldRowsAndHidesTheTemplate) {
    AddOldRows(5);
    HelperUI::FillContent<RowView, std::string>(container, std::vector<std::string>{"a", "b", "c"}, fill);
    // Three rows plus the template: the five old rows are gone at once, not at the end of a frame.
    EXPECT_EQ(container->childCount(), 4);
    EXPECT_FALSE(Template()->activeSelf());
    EXPECT_EQ(Template()->GetComponent<RowView>()->shown, "template");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "c"}));

    // An empty list still clears the three rows and leaves the template alone in the container.
    HelperUI::FillContent<RowView, std::string>(container, std::vector<std::string>{}, fill);
    EXPECT_EQ(container->childCount(), 1);
    EXPECT_FALSE(Template()->activeSelf());
}

TEST_F(HelperUITest, FillByCountPassesEachIndex) {
    AddOldRows(2);
    std::vector<int> indexes;
    HelperUI::FillContent(container, 4, [&](GameObject* row, int i) {
        indexes.push_back(i);
        row->GetComponent<RowView>()->shown = "#" + std::to_string(i);
    });
    // The action's index counts rows from 0, while the child index of the same row is one higher:
    // i = 0 fills child 1.
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"#0", "#1", "#2", "#3"}));
    EXPECT_FALSE(Template()->activeSelf());
}

TEST_F(HelperUITest, FillWithASeparateTemplateAppendsAfterTheRowsThere) {
    GameObject* other = CreateUiObject("otherTemplate", nullptr);
    other->AddComponent<RowView>();
    HelperUI::FillContent<RowView, std::string>(container, std::vector<std::string>{"a"}, fill);
    // Given a template from outside the container, the fill does not clear first: "b" and "c" go
    // behind "a".
    HelperUI::FillContent<RowView, std::string>(container, other, std::vector<std::string>{"b", "c"}, fill);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(other->activeSelf());
    EXPECT_FALSE(Template()->activeSelf());
}

TEST_F(HelperUITest, RefreshFromAnIndexChangesOnlyThoseRows) {
    HelperUI::FillContent<RowView, std::string>(container, std::vector<std::string>{"a", "b", "c", "d"}, fill);
    // The start is a child index: 2 passes over the template and "a", so "B" lands in child 2 and
    // "C" in child 3. Child 4 keeps "d" because the list ends before it.
    HelperUI::RefreshContent<RowView, std::string>(container, std::vector<std::string>{"B", "C"}, fill, 2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "B", "C", "d"}));
    HelperUI::RefreshContentItem<RowView>(container, 4, [](RowView* v) { v->shown = "D"; });
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "B", "C", "D"}));
    // Past the last row is the toolkit's index error, and nothing changes.
    const std::vector<std::string> oneMore{"x"};
    // The children are 0 to 4, so 5 is one past the end. The extra parentheses keep the comma
    // between the template arguments from splitting the macro's argument.
    EXPECT_THROW((HelperUI::RefreshContent<RowView, std::string>(container, oneMore, fill, 5)), std::out_of_range);
    EXPECT_EQ(container->childCount(), 5);
}

TEST_F(HelperUITest, AddContentAndAddOrRefresh) {
    HelperUI::AddContent<RowView>(container, [](RowView* v) { v->shown = "first"; });
    // Child 1 exists, so it is refreshed in place. In the next call index 2 equals the child
    // count, so a row is added.
    HelperUI::AddOrRefresh<RowView>(container, Template(), 1, [](RowView* v) { v->shown = "first again"; });
    HelperUI::AddOrRefresh<RowView>(container, Template(), 2, [](RowView* v) { v->shown = "second"; });
    EXPECT_EQ(Rows(), (std::vector<std::string>{"first again", "second"}));
    EXPECT_FALSE(Template()->activeSelf());
}

TEST_F(HelperUITest, AThrowingRowActionKeepsTheRowsSoFarAndStillHidesTheTemplate) {
    auto failOnC = [](RowView* v, const std::string& s) {
        if (s == "c") throw std::runtime_error("broken record");
        v->shown = s;
    };
    const std::vector<std::string> records{"a", "b", "c", "d"};
    EXPECT_THROW((HelperUI::FillContent<RowView, std::string>(container, records, failOnC)), std::runtime_error);
    EXPECT_FALSE(Template()->activeSelf());
    // The row of the failing record was copied before its action ran; the template's text shows in it.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "template"}));

    // This fill first clears the three rows of the failed one. Row 0 succeeds, row 1 is copied
    // before its action throws and row 2 is never made, which leaves 3 children with the template.
    EXPECT_THROW(HelperUI::FillContent(container, 3,
                                       [](GameObject*, int i) {
                                           if (i == 1) throw std::runtime_error("broken row");
                                       }),
                 std::runtime_error);
    EXPECT_FALSE(Template()->activeSelf());
    EXPECT_EQ(container->childCount(), 3);
}

TEST_F(HelperUITest, AnEmptyContainerIsAnIndexError) {
    // Removes the template as well, so the two calls below find no child 0.
    HelperUI::ClearContentAll(container);
    EXPECT_EQ(container->childCount(), 0);
    EXPECT_THROW(HelperUI::ClearContent(container), std::out_of_range);
    EXPECT_THROW(HelperUI::AddContent<RowView>(container, [](RowView*) {}), std::out_of_range);
}

TEST_F(HelperUITest, InputFieldColours) {
    GameObject* o = CreateUiObject("Field", nullptr);
    auto* background = o->AddComponent<Image>();
    auto* field = o->AddComponent<InputField>();
    // The colour lands on the Image of the field's own object. Comparing as Color32 works in whole
    // bytes, so float rounding does not matter.
    HelperUI::ColorInputField(field, false);
    EXPECT_EQ(Color32(background->color), Color32(120, 0, 0, 255));
    HelperUI::ColorInputField(field, true);
    EXPECT_EQ(Color32(background->color), Color32(45, 45, 45, 255));
}

}  // namespace
