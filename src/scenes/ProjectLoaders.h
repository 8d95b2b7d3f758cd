#pragma once
// The project loaders: each turns a hand-over record into what the playing scene needs
// (project, audio clip, cover) in LoadingData. A loader that cannot do its work ends its routine
// with an exception naming what failed.
#include <memory>

#include "engine/core/Routine.h"
#include "maps/SceneloadParameters.h"

namespace InGame::SceneManagement {

class IProjectLoader {
public:
    virtual ~IProjectLoader() = default;
    virtual engine::Routine LoadProject(SceneloadParameters parameters) = 0;
};

// Leaves nothing: the menu needs no map.
class ProjectLoaderMenu final : public IProjectLoader {
public:
    engine::Routine LoadProject(SceneloadParameters parameters) override;
};

// A published map from the maps folder: project, audio and, when it has one, cover.
class ProjectLoaderMap final : public IProjectLoader {
public:
    engine::Routine LoadProject(SceneloadParameters parameters) override;
};

// A player's own audio file: a project named after the file, and its audio.
class ProjectLoaderAudioFile final : public IProjectLoader {
public:
    engine::Routine LoadProject(SceneloadParameters parameters) override;
};

// A project straight from the editor's folder.
class ProjectLoaderEditorTest final : public IProjectLoader {
public:
    engine::Routine LoadProject(SceneloadParameters parameters) override;
};

// The copy of a map the editor placed for moderation.
class ProjectLoaderModeration final : public IProjectLoader {
public:
    engine::Routine LoadProject(SceneloadParameters parameters) override;
};

// The loader for a load type; the menu loader for Menu and for values no loader knows.
std::unique_ptr<IProjectLoader> PickProjectLoader(SceneloadParameters::LoadType type);

}  // namespace InGame::SceneManagement
