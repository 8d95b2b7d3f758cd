#include "maps/MapCatalogue.h"

#include "engine/core/Log.h"

namespace InGame::Models {

void WarnNullItem(std::string_view context) {
    engine::Log::Warning("maps", "A null item in the list '" + std::string(context) + "' is skipped");
}

BasicMapData::BasicMapData(const MapsData& group) : Author(group.Author), Name(group.Name), MapType(group.MapType) {}

FullMapData::FullMapData(const MapsData& group) : BasicMapData(group) {}

OwnMapData::OwnMapData(const OwnMapsData& group) : FullMapData(group), Filepath(group.Filepath) {
    MapType = GroupType::Own;
}

int32_t FullMapData::PlayCount() const {
    int32_t sum = 0;
    for (const auto& d : Difficulties) sum += d.playCount;
    return sum;
}

int32_t FullMapData::Likes() const {
    int32_t sum = 0;
    for (const auto& d : Difficulties) sum += d.likes;
    return sum;
}

int32_t FullMapData::Dislikes() const {
    int32_t sum = 0;
    for (const auto& d : Difficulties) sum += d.dislikes;
    return sum;
}

bool MapsData::IsNew(DateTime now) const { return now - UpdateTime <= std::chrono::days(5); }

}  // namespace InGame::Models
