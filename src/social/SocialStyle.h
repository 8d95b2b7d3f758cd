#pragma once
// The pieces the social screens share, in the game's look: placement helpers, round avatars with
// the player's initial until the picture comes, text fields, count badges, and texts that show
// what players typed (nicks, messages) as typed, never as markup.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Theme.h"
#include "kit/SmallControls.h"

// Material Icons code points of the social screens (engine/ui/Icons.h has the common ones).
namespace social::glyphs {
inline constexpr char32_t kPersonAdd = 0xE7FE, kPersonRemove = 0xEF66, kEdit = 0xE3C9, kLogout = 0xE9BA, kChat = 0xE0B7,
                          kBell = 0xE7F4, kTrophy = 0xEA23, kTimer = 0xE425, kAccuracy = 0xE55C, kImage = 0xE3F4,
                          kWallpaper = 0xE1BC, kMail = 0xE0BE, kSend = 0xE163, kCode = 0xE86F, kMap = 0xE55B,
                          kPeople = 0xE7FB, kForum = 0xE0BF, kKey = 0xE0DA, kStars = 0xE8D0, kTrending = 0xE8E5,
                          kWhatshot = 0xE80E, kHeadset = 0xE310, kLibraryMusic = 0xE030, kSad = 0xE811, kMedal = 0xEA3F,
                          kDoneAll = 0xE877, kGroupAdd = 0xE7F0, kFolder = 0xE2C7;
}  // namespace social::glyphs

namespace social::style {

engine::ui::RectTransform* Anchored(engine::GameObject* o, engine::Vector2 min, engine::Vector2 max,
                                    engine::Vector2 offsetMin = {}, engine::Vector2 offsetMax = {});
// An object of its own size at an anchor point, its pivot there too.
engine::ui::RectTransform* Pinned(engine::GameObject* o, engine::Vector2 anchor, engine::Vector2 position = {},
                                  engine::Vector2 size = {});
template <class T>
engine::ui::RectTransform* Anchored(T* c, engine::Vector2 min, engine::Vector2 max, engine::Vector2 offsetMin = {},
                                    engine::Vector2 offsetMax = {}) {
    return Anchored(c->gameObject(), min, max, offsetMin, offsetMax);
}
template <class T>
engine::ui::RectTransform* Pinned(T* c, engine::Vector2 anchor, engine::Vector2 position = {},
                                  engine::Vector2 size = {}) {
    return Pinned(c->gameObject(), anchor, position, size);
}

// A text that shows its content as typed: tags a player put in a nick or a message stay text.
engine::ui::Text* PlainText(const std::string& name, engine::Transform* parent, const std::string& text,
                            engine::ui::theme::TextRole role, engine::Color color = engine::ui::theme::kText,
                            engine::ui::TextAnchor alignment = engine::ui::TextAnchor::MiddleLeft);

// A rounded text field on a raised surface; its background picture takes the valid and invalid
// colours of a checked field. Fields made here report the end of an edit only on Return.
CustomInputField* Field(const std::string& name, engine::Transform* parent, const std::string& placeholder,
                        engine::ui::InputField::ContentType type = engine::ui::InputField::ContentType::Standard,
                        engine::Vector2 size = {700, 104});

// A small red disc with a number (unread messages, pending notifications), hidden at first.
struct BadgeParts {
    engine::GameObject* root = nullptr;
    engine::ui::Text* count = nullptr;
};
BadgeParts CountBadge(const std::string& name, engine::Transform* parent, float diameter = 44);

// The colour a player's initial disc takes: the same for a nick every time.
engine::Color NickColor(const std::string& nick);

// Puts a picture into a raw image, cut to the image's shape from the middle; none hides the
// image, so what lies under it (the initial) shows.
void ShowPicture(engine::ui::RawImage* image, const std::shared_ptr<engine::Texture>& texture);

// A round avatar: a disc in the nick's colour with its first letter, and the picture over it,
// cut to the circle, once it has come.
class AvatarView : public engine::Component {
public:
    engine::Ref<engine::ui::Image> disc;
    engine::Ref<engine::ui::Text> initial;
    engine::Ref<engine::ui::RawImage> picture;

    void SetNick(const std::string& nick);
    void Show(const std::shared_ptr<engine::Texture>& texture);
};
AvatarView* Avatar(const std::string& name, engine::Transform* parent, float diameter, bool ring = false);

// Keeps a text on one line of its rectangle: a text too long for it is cut with "…".
class OneLine : public engine::Component {
public:
    engine::Ref<engine::ui::Text> text;
    void LateUpdate() override;

private:
    std::string full_, shown_;
    float width_ = -1;
};
OneLine* KeepOnOneLine(engine::ui::Text* text);

}  // namespace social::style
