#include "maps/MapCatalogue.h"

#include <algorithm>
#include <limits>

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

namespace {

// The server's counts are 32-bit; their sum over the difficulties is taken in 64 bits and held
// at the 32-bit limits, so huge counts from outside never wrap round.
int32_t SumClamped(const std::vector<DifficultyInfo>& difficulties, int32_t DifficultyInfo::*count) {
    int64_t sum = 0;
    for (const auto& d : difficulties) sum += d.*count;
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t FullMapData::PlayCount() const { return SumClamped(Difficulties, &DifficultyInfo::playCount); }

int32_t FullMapData::Likes() const { return SumClamped(Difficulties, &DifficultyInfo::likes); }

int32_t FullMapData::Dislikes() const { return SumClamped(Difficulties, &DifficultyInfo::dislikes); }

bool MapsData::IsNew(DateTime now) const { return now - UpdateTime <= std::chrono::days(5); }

}  // namespace InGame::Models
