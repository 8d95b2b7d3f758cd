/*
 * Keeps a beat clock, virtualTime, in seconds of music and spawns beats early enough to reach the
 * play area when their moment is heard. SetBeats comes before Setup, which reads the first and
 * last beat times; IStartGame then measures the field and runs the clock up to the music's start,
 * after which Update follows the audio source. Mapped beats wait in Beats until ProcessSpawnCycle
 * finds them due, live ones in heldBeats_. Both paths end in Spawn, which applies the modifiers,
 * creates the object and lists it in ActiveBeats.
 */
#include "gameplay/BeatManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "gameplay/GameManager.h"
#include "gameplay/LobbyGame.h"
#include "gameplay/hp/HPManager.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/SSytem.h"
#include "maps/SettingsManager.h"

namespace InGame::Game::Spawn {

using namespace engine;
using InGame::Game::Scoring::Mods::ModEnum;
using Type = BeatCubeClass::Type;

namespace {

constexpr int kLanes = 4;

// Power scales alpha as well, and the channel weights come on top: with power 1 and weights (2,
// 0.5, 0.5, 1), a red of 0.4 becomes 0.8 and a green of 0.4 becomes 0.2.
Color32 Scaled(Color c, float power, Vector4 channels = Vector4(1, 1, 1, 1)) {
    return Color32(
        Color(c.r * power * channels.x, c.g * power * channels.y, c.b * power * channels.z, c.a * power * channels.w));
}

}  // namespace

void SpawnPointScript::Spawn(BeatCubeClass::Type type) {
    // Cooldowns add up, so a busy lane falls back in GetBestSpawnPoint's order. An arrow doubles
    // the whole sum, not just its own share: 0.1 left over becomes 0.4, then 0.8.
    cooldown += 0.3f;
    if (type == Type::Dir) cooldown *= 2;
    ++effectsPlayed;
}

void SpawnPointScript::Update() {
    if (cooldown > 0) cooldown -= Time::deltaTime() * pitch;
}

void BeatManager::Awake() {
    instance = this;
    musicOffset = InGame::Settings::SettingsManager::Settings().Gameplay.MusicOffset;
}

void BeatManager::OnDestroy() {
    // If another manager has already taken the instance over, it must stay when this one goes.
    if (instance.rawPointer() == this) instance = nullptr;
}

// Depth per real second, so the pitch is in it; LineLengthMultiplier is the same speed per second
// of music, without the pitch.
float BeatManager::CubeSpeedPerSecond() const {
    float p = asource ? asource->pitch() : 1.0f;
    return cubesSpeed * (fieldLength / fieldCrossTime) * p * modsSpeedMultiplayer;
}

float BeatManager::CubeSpeedPerFrame() const { return CubeSpeedPerSecond() * Time::deltaTime(); }

float BeatManager::LineLengthMultiplier() const {
    return cubesSpeed * (fieldLength / fieldCrossTime * modsSpeedMultiplayer);
}

float BeatManager::BeatSpeed(const BeatCubeClass& cls) const { return LineLengthMultiplier() * cls.speed; }

float BeatManager::LeadTime(const BeatCubeClass& cls) const {
    // The field length cancels out, leaving music seconds: 1.5 s of crossing at cubes speed 2,
    // beat speed 1 and modifier 1.25 gives 1.5 / 2.5 = 0.6 s. The speeds must be above zero, which
    // Setup and ValidSpeed see to.
    return fieldCrossTime / (cubesSpeed * cls.speed * modsSpeedMultiplayer);
}

float BeatManager::ArrivalTime(const BeatCubeClass& cls) const { return cls.time - musicOffset; }

float BeatManager::DepthAt(float arrival, const BeatCubeClass& cls) const {
    // Depth is worked out afresh from the clock, so a seek moves the beat with the music. At speed
    // 40, a beat due in 0.5 s stands 20 beyond the sync depth; one due much later waits at the
    // spawn depth.
    return std::min(spawnDepth, syncDepth() + (arrival - virtualTime) * BeatSpeed(cls));
}

// The inverse of DepthAt without its cap. A speed of zero or less gives the current clock time
// instead of a division by zero.
float BeatManager::ArrivalForDepth(float depth, const BeatCubeClass& cls) const {
    float speed = BeatSpeed(cls);
    return virtualTime + (speed > 0 ? (depth - syncDepth()) / speed : 0.0f);
}

float BeatManager::GetPositionByRoad(int road) const {
    // Centres four lanes on zero: at distance 2, roads 0 to 3 lie at -3, -1, 1 and 3.
    return InGame::Settings::SettingsManager::Settings().Gameplay.RoadsDistance * (static_cast<float>(road) - 1.5f);
}

void BeatManager::SetBeats(const std::vector<BeatCubeClass*>& beats) {
    Beats = beats;
    // Repaired before play because the spawn test divides by the speed. The stable sort then keeps
    // beats of equal time in the order given.
    for (BeatCubeClass* beat : Beats) ValidSpeed(*beat);
    std::stable_sort(Beats.begin(), Beats.end(),
                     [](const BeatCubeClass* a, const BeatCubeClass* b) { return a->time < b->time; });
    hasBeats = true;
}

void BeatManager::Setup(GameManager* gm_, float cubesSpeed_) {
    cubesSpeed = cubesSpeed_;
    // Written as a negation so that NaN, which fails every ordered comparison, is caught too.
    if (!(cubesSpeed > 0) || !std::isfinite(cubesSpeed)) {
        Log::Warning("game", "The difficulty has speed " + std::to_string(cubesSpeed) + "; it is played at speed 1");
        cubesSpeed = 1;
    }
    gm = gm_;
    float power = AdvancedSaveManager::prefs().colorPower;
    leftSaberColor = Scaled(SSytem::leftColor(), power, Vector4(2, 0.5f, 0.5f, 1));
    rightSaberColor = Scaled(SSytem::rightColor(), power, Vector4(2, 0.5f, 0.5f, 1));
    leftArrowColor = Scaled(SSytem::leftDirColor(), power);
    rightArrowColor = Scaled(SSytem::rightDirColor(), power);
    secondHeight = InGame::Settings::SettingsManager::Settings().Gameplay.SecondCubeHeight;
    // Remembered here because Beats shrinks as beats spawn, while the skip rules still need both
    // times. The list must already be sorted.
    if (!Beats.empty()) {
        firstCubeTime = Beats.front()->time;
        lastCubeTime = Beats.back()->time;
    }
    modsSpeedMultiplayer = 1;
    // Easy decides when both modifiers are set. Speed and lead change together: at 0.75 a lead of
    // 1.5 s grows to 2 s, so the beat flies slower, leaves earlier and still arrives on time.
    if (gm_ && gm_->HasMod(ModEnum::Easy))
        modsSpeedMultiplayer = 0.75f;
    else if (gm_ && gm_->HasMod(ModEnum::Hard))
        modsSpeedMultiplayer = 1.25f;
}

bool BeatManager::OwnAudio() const { return gm && gm->loadType() == SceneloadParameters::LoadType::AudioFile; }

void BeatManager::Update() {
    if (!gm || !asource) return;
    previousTime_ = virtualTime;
    if (gm->IsGameStartingMap) {
        // Game time at the play's pitch (the resume ramp's slower game time slows it as it slows
        // the music), held at the start time until the music takes over.
        double left = std::max(0.0, startDue_ - Time::timeAsDouble());
        // With a start time of 10, pitch 1.5 and 1 s left, the clock reads 8.5.
        virtualTime = startClockEnd_ - gm->Pitch * static_cast<float>(left);
    } else if (!gm->IsGameStarted) {
        virtualTime = asource->time();
    } else {
        FollowMusic();
    }
    // Runs after the clock has moved, so held beats are tested against this frame's time.
    SpawnHeldBeats();
}

void BeatManager::FollowMusic() {
    bool playing = asource->isPlaying();
    if (playing && !musicHeard_) {
        // A clock that ran on before the music first played keeps its lead instead of jumping back.
        clockOffset_ = std::max(0.0f, virtualTime - asource->time());
        musicHeard_ = true;
    }
    // A pause holds the clock still, because the source keeps its position. Before the music is
    // first heard, or once it has stopped, the clock runs on by frame time so that beats keep
    // moving.
    if (playing || (musicHeard_ && asource->isPaused()))
        virtualTime = asource->time() + clockOffset_;
    else
        virtualTime += asource->pitch() * Time::deltaTime();
}

void BeatManager::Seek(float musicTime) {
    if (!asource) return;
    float before = asource->time();
    asource->setTime(musicTime);
    // Measured from where the source really ended up, so if it limits the requested time, the
    // analysis copy still moves by the same distance and keeps its lead.
    float moved = asource->time() - before;
    if (OwnAudio() && spectrumAsource) spectrumAsource->setTime(spectrumAsource->time() + moved);
    if (gm && gm->IsGameStarted) virtualTime = asource->time() + clockOffset_;
    // Both times jump together, so the gap between them does not contain the seek.
    previousTime_ = virtualTime;
}

float BeatManager::Rewind(float seconds) {
    if (!asource) return 0;
    // A negative amount counts as 0, and the target stops at the start: 2 s back from 1.5 gives 0.
    Seek(std::max(asource->time() - std::max(seconds, 0.0f), 0.0f));
    return asource->time();
}

void BeatManager::LateUpdate() {
    // A beat that has gone stays listed until this call, which is why OnGameOver tests IsGone
    // itself.
    std::erase_if(ActiveBeats, [](Beats::IBeat* b) { return b->IsGone(); });
}

void BeatManager::CalculateField() {
    playAreaZ = (cam ? cam->transform()->position().z : 0.0f) + 26;
    fieldCrossTime = 1.5f;
    float spawnDepth = !spawnPoints.empty() && spawnPoints[0] ? spawnPoints[0]->transform()->position().z : 100.0f;
    if (spawnPoints.empty() || !spawnPoints[0])
        Log::Warning("game", "No spawn points in the playing scene; the field is measured from depth 100");
    // With the camera at 0, no offset and the fallback depth, the length is 100 - 26 = 74. The
    // offset changes the beats' speed but not their lead time.
    fieldLength = spawnDepth - playAreaZ + InGame::Settings::SettingsManager::Settings().Gameplay.CubesSuncOffset;
}

Routine BeatManager::IStartGame(bool isTutorial) {
    // Comes first because the analyser's Lead depends on fieldCrossTime and is fixed at its first
    // call.
    CalculateField();
    // The clock starts one field crossing (in music time) before the music's start time, so that
    // it meets the music exactly when the music starts, whatever the pitch or the start time. An
    // own audio file's analysis copy starts at the music's start time one analysis lead ahead of
    // the clock (the analyser starts it), so its start phase lasts at least that lead.
    float phase = fieldCrossTime;
    // The lead is in music seconds and the phase in real ones, hence the division: at pitch 0.75 a
    // lead of 1.575 needs 2.1 s, longer than the usual 1.5.
    if (OwnAudio() && gm->analyzer && gm->Pitch > 0) phase = std::max(phase, gm->analyzer->Lead() / gm->Pitch);
    startClockEnd_ = asource ? asource->time() : 0.0f;
    startDue_ = Time::timeAsDouble() + phase;
    // With start time 0, phase 1.5 and pitch 1.5 the clock begins at -2.25. The first value is
    // kept so that SpawnBeatCube can tell which beats are due too early for a full flight.
    virtualTime = previousTime_ = firstClock_ = startClockEnd_ - phase * gm->Pitch;
    gm->IsGameStartingMap = true;
    co_await WaitForSeconds{phase};
    // In a tutorial the source is not started here; FollowMusic then advances the clock by frame
    // time.
    if (!isTutorial && asource) asource->Play();
    // Both flags change with no wait between them, so Update goes straight to FollowMusic and
    // skips its middle branch, which would take the source's time without the offset.
    gm->IsGameStartingMap = false;
    gm->IsGameStarted = true;
    if (gm->paused) {
        if (asource) asource->Pause();
        if (gm->loadType() == SceneloadParameters::LoadType::AudioFile && spectrumAsource) spectrumAsource->Pause();
    }
}

float BeatManager::GetNormalizedTime(const BeatCubeClass& cls) const {
    // Arrival less lead, the clock time for leaving the spawn depth: a beat at 10 s with a lead of
    // 1.5 and an offset of 0.1 leaves at 8.4.
    return cls.time - fieldCrossTime / (cubesSpeed * cls.speed * modsSpeedMultiplayer) - musicOffset;
}

void BeatManager::ProcessSpawnCycle() {
    // Death ends the spawning, except in a running lobby, where health is not looked at.
    if (!InGame::Game::LobbyGame::RunningLobbyId().has_value() && hp && !hp->isAlive) return;
    std::size_t kept = 0;
    std::vector<BeatCubeClass*> due;
    // The whole list is scanned, since a slow beat can be due before a faster one that stands
    // ahead of it. Waiting beats slide to the front in order, and the list is cut to size before
    // anything spawns.
    for (BeatCubeClass* beat : Beats) {
        if (virtualTime >= GetNormalizedTime(*beat))
            due.push_back(beat);
        else
            Beats[kept++] = beat;
    }
    Beats.resize(kept);
    for (BeatCubeClass* beat : due) SpawnBeatCube(beat);
}

float BeatManager::ValidSpeed(BeatCubeClass& beat) {
    if (beat.speed > 0 && std::isfinite(beat.speed)) return beat.speed;
    Log::Warning("game", "Beat at " + std::to_string(beat.time) + " s has speed " + std::to_string(beat.speed) +
                             ", played at 1");
    beat.speed = 1;
    return 1;
}

int BeatManager::ValidLane(BeatCubeClass& beat) {
    // -1 passes as "no lane chosen" and is settled in Spawn. Other bad lanes go to the nearest
    // edge: 6 becomes 3 and -4 becomes 0.
    if (beat.road >= -1 && beat.road < kLanes) return beat.road;
    int lane = std::clamp(beat.road, 0, kLanes - 1);
    Log::Warning("game", "Beat at " + std::to_string(beat.time) + " s has lane " + std::to_string(beat.road) +
                             ", played in lane " + std::to_string(lane));
    beat.road = lane;
    return lane;
}

void BeatManager::SpawnBeatCube(const BeatCubeClass& beat) {
    // The analyser's beats carry time -1, having no place in a map; while the copy plays they are
    // dated by its position. Otherwise the beat leaves now and arrives one lead later.
    if (beat.time < 0 && OwnAudio() && spectrumAsource && spectrumAsource->isPlaying()) {
        SpawnLiveBeat(beat, spectrumAsource->time());
        return;
    }
    ownedBeats_.push_back(beat);
    BeatCubeClass* owned = &ownedBeats_.back();
    ValidSpeed(*owned);
    Spawn(owned, virtualTime + LeadTime(*owned));
}

void BeatManager::SpawnLiveBeat(const BeatCubeClass& beat, float heardAt) {
    // The beat is copied because a held entry outlives the caller's object. Pointers to earlier
    // entries stay in use, so this container must not move its elements as it grows.
    ownedBeats_.push_back(beat);
    BeatCubeClass* owned = &ownedBeats_.back();
    ValidSpeed(*owned);
    // The analysis copy runs ahead of the music by at least a beat's lead, so the beat usually
    // waits before it leaves the spawn depth; with less lead it starts nearer, still on time.
    float due = heardAt + clockOffset_;
    // With a lead of 1.5 and an arrival at 12, a clock at 10.4 holds the beat until 10.5, while a
    // clock at 10.8 spawns it at once, part of the way in.
    if (due - LeadTime(*owned) > virtualTime)
        heldBeats_.emplace_back(due, owned);
    else
        Spawn(owned, due);
}

void BeatManager::SpawnHeldBeats() {
    if (heldBeats_.empty()) return;
    std::vector<std::pair<float, BeatCubeClass*>> waiting;
    std::vector<std::pair<float, BeatCubeClass*>> due;
    for (const auto& held : heldBeats_)
        (virtualTime >= held.first - LeadTime(*held.second) ? due : waiting).push_back(held);
    // The waiting list is replaced before spawning, so a beat being spawned is no longer held.
    heldBeats_ = std::move(waiting);
    for (const auto& [arrival, beat] : due) Spawn(beat, arrival);
}

// With a first clock of -1 and a lead of 2 s, a beat meant for 0.5 arrives at 1.
void BeatManager::SpawnBeatCube(BeatCubeClass* beat) {
    ValidSpeed(*beat);
    // A beat due before the clock's first value leaves the spawn depth at once and is late by the
    // difference; every other beat is placed where its music puts it, also when a long frame or a
    // skip carried the clock past its spawn time.
    Spawn(beat, std::max(ArrivalTime(*beat), firstClock_ + LeadTime(*beat)));
}

void BeatManager::Spawn(BeatCubeClass* beat, float arrival) {
    // Modifiers come before the template is chosen. An arrow turned into a point is changed in the
    // beat itself, so the object and the spawn point see the new type.
    if (beat->type == Type::Bomb && gm && gm->HasMod(ModEnum::NoBombs)) return;
    if (beat->type == Type::Dir && gm && gm->HasMod(ModEnum::NoArrows)) beat->type = Type::Point;
    ValidLane(*beat);
    if (beat->type == Type::Line) {
        // A line without a lane would sit outside the field; it takes the best spawn point's lane.
        if (beat->road == -1) beat->road = GetBestSpawnPoint(*beat);
        if (beat->lineEndRoad < 0 || beat->lineEndRoad >= kLanes)
            beat->lineEndRoad = std::clamp(beat->lineEndRoad, 0, kLanes - 1);
    }
    GameObject* source = beat->type == Type::Line   ? lineTemplate.get()
                         : beat->type == Type::Bomb ? bombTemplate.get()
                                                    : cubeTemplate.get();
    if (!source) {
        Log::Error("game", "No template for a beat of this kind; beat at " + std::to_string(beat->time) + " s skipped");
        return;
    }
    GameObject* object = Instantiate(source);
    object->name = source->name;
    object->SetActive(true);
    auto* ibeat = object->GetComponent<Beats::IBeat>();
    ibeat->Setup(gm.get(), beat, cubesSpeed, this);
    ibeat->SetArrivalTime(arrival);
    // Unlike for a line, a lane picked here is not written back to the beat; it just selects the
    // spawn point that plays the effect and takes the cooldown.
    int lane = beat->road != -1 ? beat->road : GetBestSpawnPoint(*beat);
    if (lane >= 0 && lane < static_cast<int>(spawnPoints.size()) && spawnPoints[lane])
        spawnPoints[lane]->Spawn(beat->type);
    if (gm && gm->cheatEngine) gm->cheatEngine->AddCube(ibeat);
    ActiveBeats.push_back(ibeat);
}

int BeatManager::GetBestSpawnPoint(const BeatCubeClass& beat) {
    std::vector<SpawnPointScript*> points;
    for (const auto& p : spawnPoints)
        if (p) points.push_back(p.get());
    if (points.empty()) return 0;
    std::stable_sort(points.begin(), points.end(), [](auto* a, auto* b) { return a->cooldown < b->cooldown; });
    std::vector<SpawnPointScript*> free;
    for (auto* p : points)
        if (p->cooldown <= 0) free.push_back(p);
    // With no free point, the one closest to free is taken. Otherwise the draw is among the free
    // ones: cooldowns of 0, 0.3, -0.01 and 0.6 leave two candidates.
    if (free.empty() || (beat.type == Type::Dir && free.size() < 2)) return points.front()->road;
    return free[Random::Range(0, static_cast<int>(free.size()))]->road;
}

bool BeatManager::CanSkip() const {
    if (!asource || !asource->isPlaying() || !gm) return false;
    auto type = gm->loadType();
    if (type == SceneloadParameters::LoadType::Tutorial || type == SceneloadParameters::LoadType::AudioFile)
        return false;
    float time = asource->time();
    if (time == 0) return false;
    if (!hasBeats) return true;
    // With the first beat at 20 s, skipping is offered until 17 s. It opens again 2 s after the
    // last beat, once the list is empty, and then leads to the end of the clip.
    if (!Beats.empty()) return GetSkipTime() > time;
    return time >= lastCubeTime + 2;
}

float BeatManager::GetSkipTime() const {
    if (!Beats.empty()) return firstCubeTime - 3;
    return asource && asource->clip() ? asource->clip()->length() : 0.0f;
}

void BeatManager::Skip() {
    if (CanSkip()) Seek(GetSkipTime());
}

void BeatManager::OnGameOver() {
    // Walks a copy, so the loop holds even if OnPoint changes ActiveBeats.
    std::vector<Beats::IBeat*> copy = ActiveBeats;
    for (Beats::IBeat* beat : copy)
        if (!beat->IsGone()) beat->OnPoint(Vector2(0, 0), true);
    StartCoroutine(SlowDown());
}

Routine BeatManager::SlowDown() {
    float f = 1, d = 0.02f;
    bool ownAudio = gm && gm->loadType() == SceneloadParameters::LoadType::AudioFile;
    float pitch = gm ? gm->Pitch : 1.0f;
    while (f > 0) {
        // The step shrinks by a factor of 1.005 each frame. The steps could add up to about 4 in
        // total, so f is sure to pass zero, after 58 frames; the last step overshoots, hence the
        // max below.
        d /= 1.005f;
        f -= d;
        if (asource) asource->setPitch(std::max(f, 0.0f) * pitch);
        if (ownAudio && spectrumAsource) spectrumAsource->setPitch(std::max(f, 0.0f) * pitch);
        co_await WaitForEndOfFrame{};
    }
    if (asource) asource->Stop();
    if (spectrumAsource) spectrumAsource->Stop();
}

}  // namespace InGame::Game::Spawn
