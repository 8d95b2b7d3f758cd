/*
 * Exercises the map list's search, filters and sorting by calling SearchUI::OnSearch on hand-built
 * groups and comparing the names that come back. Make turns the plain record G into a MapsData,
 * and Names reduces a result to the strings that the expectations compare. A test changes public
 * fields of the component, such as the search kind, the sort key, the show filter or the
 * direction, and leaves the others at their defaults. The component is created afresh for each
 * test, but SearchUI::legacyPlayedMaps is static, so the test that sets it also has to clear it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "menu/lists/SearchUI.h"

using namespace engine;
using InGame::Models::MapsData;
using Searching::SearchUI;
using Searching::ShowType;
using Searching::SortByType;

namespace {

using Groups = SearchUI::Groups;

// Filled by position in the tests, so the field order matters: {"B", "Downloads", 0, 0, 20} means
// no likes, no dislikes and 20 downloads. A field inserted in the middle would silently shift
// those values.
struct G {
    std::string author, name;
    int likes = 0, dislikes = 0, downloads = 0, plays = 0;
    // Thirty days counts as old for the new-groups rule, so groups with the default age stay in
    // one part and only the sort key orders them.
    int ageDays = 30;
    // One nick by default, because a group with an empty mapper list passes the player search
    // whatever the text is.
    std::vector<std::string> mappers{"someone"};
};

std::shared_ptr<MapsData> Make(const G& g) {
    auto m = std::make_shared<MapsData>();
    m->Author = g.author;
    m->Name = g.name;
    m->Likes = g.likes;
    m->Dislikes = g.dislikes;
    m->Downloads = g.downloads;
    m->PlayCount = g.plays;
    m->MappersNicks = g.mappers;
    // The clock is read again on each call, so two groups with the same ageDays still differ by a
    // moment. Tests that sort by date therefore give their groups different ages.
    m->UpdateTime = std::chrono::time_point_cast<platform::serial::Ticks>(std::chrono::system_clock::now() -
                                                                          std::chrono::hours(24 * g.ageDays));
    return m;
}

std::vector<std::string> Names(const Groups& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g->Name);
    return out;
}

class SearchUITest : public testing_support::EngineTest {
protected:
    // Owned by its GameObject, so the fixture does not delete it.
    SearchUI* search = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        search = GameObject::Create("Lists")->AddComponent<SearchUI>();
    }
};

TEST_F(SearchUITest, MapSearchIgnoresCaseAndSpansTheDashBetweenAuthorAndName) {
    // The text is matched against author, dash and name joined together without regard to case.
    // "sky-neon" is found because it runs from the end of "Nova Sky" into the start of "Neon Run",
    // and the Cyrillic cases need case folding beyond ASCII.
    Groups groups{Make({"Nova Sky", "Neon Run"}), Make({"Lumen", "Afterglow"}), Make({"Кино", "Звезда"})};
    struct Case {
        std::string text;
        std::vector<std::string> found;
    };
    const Case cases[] = {{"NEON", {"Neon Run"}}, {"sky-neon", {"Neon Run"}}, {"", {"Neon Run", "Afterglow", "Звезда"}},
                          {"ЗВЕЗ", {"Звезда"}},   {"кино-", {"Звезда"}},      {"nothing", {}}};
    for (const Case& c : cases) {
        auto found = Names(search->OnSearch(groups, c.text));
        // Both sides are sorted because this test is about which groups are found, not their
        // order.
        std::sort(found.begin(), found.end());
        auto expected = c.found;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << "searching " << c.text;
    }
}

TEST_F(SearchUITest, PlayerSearchKeepsGroupsWithoutAMapperListAndMatchesNicksInAnyCase) {
    search->searchingForType = Searching::SearchingForType::Player;
    G noMappers{"A", "Unlisted"};
    // Clearing is needed because G starts with one nick.
    noMappers.mappers.clear();
    G kestrel{"B", "ByKestrel"};
    // The matching nick is second, so looking at the first mapper alone would miss the group.
    kestrel.mappers = {"Mira", "KeStReL"};
    G other{"C", "ByTobi"};
    other.mappers = {"Tobi"};
    auto found = Names(search->OnSearch({Make(noMappers), Make(kestrel), Make(other)}, "kestrel"));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"ByKestrel", "Unlisted"}));
}

TEST_F(SearchUITest, PopularityWeighsEachCountAndADislikeAddsToIt) {
    struct Case {
        int likes, downloads, plays, dislikes;
        int64_t popularity;
    };
    // The single counts give the weights: 20 for a like, 10 for a download, 15 for a play and 4
    // for a dislike. The last case checks the sum, 3*20 + 2*10 + 5*15 + 7*4 = 183. The order of
    // values here is likes, downloads, plays, dislikes, which is not the order in G.
    for (const Case& c : {Case{1, 0, 0, 0, 20}, Case{0, 1, 0, 0, 10}, Case{0, 0, 1, 0, 15}, Case{0, 0, 0, 1, 4},
                          Case{3, 2, 5, 7, 60 + 20 + 75 + 28}}) {
        MapsData m;
        m.Likes = c.likes;
        m.Downloads = c.downloads;
        m.PlayCount = c.plays;
        m.Dislikes = c.dislikes;
        EXPECT_EQ(SearchUI::GetPopularity(m), c.popularity);
    }
}

TEST_F(SearchUITest, EqualKeysKeepTheirDataOrderInBothDirections) {
    // 200 each: ten likes against twenty downloads.
    Groups groups{Make({"A", "Likes", 10}), Make({"B", "Downloads", 0, 0, 20}), Make({"C", "Low", 1})};
    EXPECT_EQ(Names(search->OnSearch(groups, "")), (std::vector<std::string>{"Likes", "Downloads", "Low"}));
    search->listSortDirection = 0;
    // Ascending order has to be sorted in its own right. Reversing the descending result would
    // give Low, Downloads, Likes and swap the two equal groups.
    EXPECT_EQ(Names(search->OnSearch(groups, "")), (std::vector<std::string>{"Low", "Likes", "Downloads"}));
}

TEST_F(SearchUITest, EachSortKeyOrdersAscendingAndDescending) {
    // The three groups differ in each key that is tested, so there are no ties. Dislikes and map
    // counts run against the other keys, which shows when the wrong field is sorted.
    G older{"A", "Older", 5, 9, 1, 0, 20, {"m1", "m2", "m3"}};
    G newer{"B", "Newer", 9, 1, 7, 0, 10, {"m1"}};
    G middle{"C", "Middle", 7, 5, 3, 0, 15, {"m1", "m2"}};
    Groups groups{Make(older), Make(newer), Make(middle)};
    struct Case {
        SortByType key;
        std::vector<std::string> descending;
    };
    const Case cases[] = {{SortByType::Date, {"Newer", "Middle", "Older"}},
                          {SortByType::Likes, {"Newer", "Middle", "Older"}},
                          {SortByType::Dislikes, {"Older", "Middle", "Newer"}},
                          {SortByType::Downloads, {"Newer", "Middle", "Older"}},
                          {SortByType::MapsCount, {"Older", "Middle", "Newer"}}};
    for (const Case& c : cases) {
        search->sortByType = c.key;
        search->listSortDirection = 1;
        EXPECT_EQ(Names(search->OnSearch(groups, "")), c.descending) << static_cast<int>(c.key);
        search->listSortDirection = 0;
        // With no ties, ascending is the exact reverse of descending.
        std::vector<std::string> ascending(c.descending.rbegin(), c.descending.rend());
        EXPECT_EQ(Names(search->OnSearch(groups, "")), ascending) << static_cast<int>(c.key);
    }
}

TEST_F(SearchUITest, WithAllShownNewGroupsComeFirstEachPartKeepingItsOrder) {
    // The popularities are 500, 4, 20 and 100 in data order. LouderNew and QuietNew still come
    // before PopularOld because age splits the list first and popularity orders each part. Ages of
    // 1 and 2 days count as new, 30 and 40 as old.
    G popularOld{"A", "PopularOld", 25, 0, 0, 0, 30};
    G quietNew{"B", "QuietNew", 0, 0, 0, 0, 1};
    quietNew.dislikes = 1;  // popularity 4
    G louderNew{"C", "LouderNew", 1, 0, 0, 0, 2};
    G middleOld{"D", "MiddleOld", 5, 0, 0, 0, 40};
    Groups groups{Make(popularOld), Make(quietNew), Make(louderNew), Make(middleOld)};
    EXPECT_EQ(Names(search->OnSearch(groups, "")),
              (std::vector<std::string>{"LouderNew", "QuietNew", "PopularOld", "MiddleOld"}));
    search->showType = ShowType::OnlyNew;
    EXPECT_EQ(Names(search->OnSearch(groups, "")), (std::vector<std::string>{"LouderNew", "QuietNew"}));
}

TEST_F(SearchUITest, PlayedFiltersReadTheOlderAccountRecord) {
    // Falling likes give popularities 60, 40 and 20, so the expected order is also the data order.
    Groups groups{Make({"Nova Sky", "Neon Run", 3}), Make({"Lumen", "Afterglow", 2}), Make({"Orbit", "Hearts", 1})};
    search->showType = ShowType::Played;
    EXPECT_TRUE(search->OnSearch(groups, "").empty()) << "no older account: nothing was played";
    search->showType = ShowType::NotPlayed;
    EXPECT_EQ(search->OnSearch(groups, "").size(), 3u);

    // The played record is matched by author and name together. It holds one pair, which Played
    // keeps and NotPlayed leaves out.
    SearchUI::legacyPlayedMaps = [] {
        return std::optional<std::vector<Searching::PlayedMap>>(
            std::vector<Searching::PlayedMap>{{"Lumen", "Afterglow"}});
    };
    search->showType = ShowType::Played;
    EXPECT_EQ(Names(search->OnSearch(groups, "")), (std::vector<std::string>{"Afterglow"}));
    search->showType = ShowType::NotPlayed;
    EXPECT_EQ(Names(search->OnSearch(groups, "")), (std::vector<std::string>{"Neon Run", "Hearts"}));
    // The hook is static and would otherwise reach the tests that run after this one.
    SearchUI::legacyPlayedMaps = nullptr;
}

TEST_F(SearchUITest, SwitchesSetTheOptionsByTheirNames) {
    auto group = [](const char* name, std::vector<std::string> values, const std::string& on) {
        GameObject* o = GameObject::Create(name);
        auto* g = o->AddComponent<ui::ToggleGroup>();
        for (const std::string& v : values) {
            auto* t = GameObject::Create(v, o->transform())->AddComponent<ui::Toggle>();
            // Each toggle is off before it joins the group and the chosen one goes on afterwards,
            // so a single toggle is on when the options are read. The Notify-free setter keeps
            // this setup from raising change events.
            t->SetIsOnWithoutNotify(false);
            t->SetGroup(g);
            if (v == on) t->SetIsOnWithoutNotify(true);
        }
        return g;
    };
    search->searchingForGroup = group("For", {"0", "1"}, "1");
    search->sortByGroup = group("Sort", {"0", "1", "2", "3", "4", "5"}, "4");
    search->showGroup = group("Show", {"0", "1", "2", "3"}, "2");
    // The names are in reverse order here: "0" is the second child. Reading the position instead
    // of the name would give direction 1.
    search->directionGroup = group("Direction", {"1", "0"}, "0");
    // One call reads the four groups, so they must be assigned before it.
    search->OnToggleChange();
    EXPECT_EQ(search->searchingForType, Searching::SearchingForType::Player);
    EXPECT_EQ(search->sortByType, SortByType::Downloads);
    EXPECT_EQ(search->showType, ShowType::NotPlayed);
    EXPECT_EQ(search->listSortDirection, 0);
}

}  // namespace
