/*
 * Gives the project record its text forms, turns a project without difficulties into one that has
 * them, and passes whole records to the XML layer and back. The upgrade changes the record it is
 * given, so a caller that reads a project and upgrades it must still write it for the file to
 * change.
 */
#include "maps/Project.h"

#include "platform/serial/Xml.h"

std::string SerializableVector3::ToString() const {
    return "[" + platform::xml::FormatFloat(x) + ", " + platform::xml::FormatFloat(y) + ", " +
           platform::xml::FormatFloat(z) + "]";
}

BeatCubeClass::BeatCubeClass(float time_, int32_t road_, Type type_, std::span<const engine::Vector3> points)
    : time(time_), road(road_), type(type_) {
    linePoints.assign(points.begin(), points.end());
}

std::string Project::Trackname() const { return author.value_or("") + "-" + name.value_or(""); }

std::string_view Project::ToString(ImageExtension extension) {
    return extension == ImageExtension::Jpeg ? ".jpg" : ".png";
}
std::string_view Project::ToString(AudioExtension extension) {
    return extension == AudioExtension::Mp3 ? ".mp3" : ".ogg";
}

Project& ProjectUpgrader::UpgradeToDifficulty(Project& legacyProject) {
    Difficulty difficulty;
    difficulty.name = legacyProject.difficultName;
    difficulty.stars = legacyProject.difficultStars;
    difficulty.id = 0;
    // Copied, not moved, so the record's own beatCubeList keeps its beats and their points.
    difficulty.beatCubeList = legacyProject.beatCubeList;
    for (BeatCubeClass& beat : difficulty.beatCubeList) {
        beat.speed = 1.0f;
        if (beat.type == BeatCubeClass::Type::Line && !beat.linePoints.empty()) {
            beat.lineEndRoad = beat.road;
            // A line with a single point has no length to take; it becomes a line of length 0
            // (the playing scene gives such a line its fallback length).
            beat.lineLenght = beat.linePoints.size() > 1 ? beat.linePoints[1].z : 0.0f;
            beat.lineEndLevel = beat.level;
            // Cleared last, because the length comes from the second point: points with z 0 and
            // 3.5 give lineLenght 3.5.
            beat.linePoints.clear();
        }
    }
    // Difficulties already there are dropped, so the result holds exactly one.
    legacyProject.difficulties.clear();
    legacyProject.difficulties.push_back(std::move(difficulty));
    return legacyProject;
}

std::string WriteProjectXml(const Project& project) { return platform::xml::WriteDocument(project); }
Project ReadProjectXml(std::string_view text) { return platform::xml::ReadDocument<Project>(text); }
