// The mission select's ninth mission played by pad alone after the first chapter's clear: two gunners
// shoot homing bullets at the heroine from afar, close in and shoot on until her slashes fell them.
// Everything asserted is what the device was given (the bullets' sparks, the health digits) or the game's
// own values, read and never written.
#include "Common/NameHashConstants.h"
#include "Game/Character/AttackBulletComponent.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Context/GameCom.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/Pawn.h"
#include "Platform/D3D11/D3D11.h"
#include "Runtime/Private/Obj/Component/Move/RotateMovement.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "SampleGame/CharacterContent.h"
#include "tests/PlayThrough/BodyLookers.h"
#include "tests/PlayThrough/RoadHarness.h"
#include "tests/support/EffectDraws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace Road;
using namespace TestSupport;

constexpr int kHealthDigits = 5;

float length(const Xellib::Vector4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The gunners' bodies: their height, and the draws of the frame one for each place (a body drawn again
// in the same place is the same gunner).
constexpr float kGunnerHeight = 1.7f;
float apart(const DrawnBody& a, const DrawnBody& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}
std::vector<DrawnBody> distinctBodies(ID3D11DeviceContext* device, float height) {
    std::vector<DrawnBody> bodies;
    for (const DrawnBody& body : drawnBodies(device, height)) {
        if (std::none_of(bodies.begin(), bodies.end(),
                         [&](const DrawnBody& had) { return apart(had, body) < 0.01f; })) {
            bodies.push_back(body);
        }
    }
    return bodies;
}

// Watches the gunners' mission. Figures: frames bullets flew with sparks drawn, the longest flight
// (centimetres) and the widest turn (degrees) of a bullet, frames a bullet was homing on a target, the
// health the digits showed at most and at least, the frame the digits first fell and the frames since a
// bullet last flew then, the gunners drawn at once at most and the shots they were drawn swinging, frames
// a gunner's parry stood and frames it answered a caught slash, the frame the result came up.
class GunnerLooker {
public:
    Looker looker() {
        return [this](const Look& look) { see(look); };
    }

private:
    struct Flight {
        Xellib::Vector4 from;
        Xellib::Vector4 heading;
    };

    void see(const Look& look) {
        std::map<std::string, int>& seen = *look.figures;
        const auto most = [&seen](const char* name, int value) {
            seen[name] = seen.count(name) != 0 ? std::max(seen[name], value) : value;
        };
        const auto least = [&seen](const char* name, int value) {
            seen[name] = seen.count(name) != 0 ? std::min(seen[name], value) : value;
        };
        if (look.sceneName == "result" && seen.count("in-mission") != 0 && seen.count("result-at") == 0) {
            look.figure("result-at", look.frame);
        }
        if (look.game == nullptr || look.device == nullptr || look.sceneName != "stage" ||
            std::string(look.game->GetFlowScriptName().GetString()) != kCharacterScript) {
            return;
        }
        seen["in-mission"] = 1;
        _pictures.learn(look.scene);

        // The bullets in flight: each one's way from where it was first seen, and its turn.
        std::map<const void*, Flight> flights;
        if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
            for (XelEngine::GameObject* root : manager->getAllRoots()) {
                auto* bullet = dynamic_cast<CAttackBulletComponent*>(root);
                if (bullet == nullptr || bullet->getBulletEffect() == nullptr) {
                    continue;
                }
                Xellib::Vector4 at;
                bullet->getWorldPosition(at);
                const Xellib::Vector4 v = bullet->getMovement()->state().velocity;
                const auto known = _flights.find(bullet);
                Flight flight = known != _flights.end() ? known->second : Flight{at, v};
                const Xellib::Vector4 way{at.x - flight.from.x, at.y - flight.from.y, at.z - flight.from.z,
                                          0};
                most("flight-cm", static_cast<int>(std::lround(length(way) * 100.0f)));
                const float turn =
                    (flight.heading.x * v.x + flight.heading.y * v.y + flight.heading.z * v.z) /
                    std::max(length(flight.heading) * length(v), 1e-6f);
                most("turn-degrees", static_cast<int>(std::acos(std::clamp(turn, -1.0f, 1.0f)) * 180.0f /
                                                      std::numbers::pi_v<float>));
                if (bullet->bulletState().homingTarget != nullptr) {
                    seen["homing-frames"] += 1;
                }
                flights[bullet] = flight;
            }
        }
        _flights = std::move(flights);
        const bool sparks =
            std::any_of(look.device->draws().begin(), look.device->draws().end(), TestSupport::isEffectDraw);
        if (!_flights.empty() && sparks) {
            seen["bullet-frames"] += 1;
        }

        // Her health as its digits show it: the first frame they show less than full is the frame she was
        // hurt, counted from the last frame a bullet flew.
        if (!_flights.empty()) {
            _lastFlightAt = look.frame;
        }
        const int shown = _pictures.writtenNumber(look.device, kHealthDigits, "hpgauge_num",
                                                  {"num_hp_", "num_hp_red_", "num_hp_max_"});
        if (shown >= 0) {
            most("health-drawn-highest", shown);
            least("health-drawn-lowest", shown);
            if (shown < seen["health-drawn-highest"] && seen.count("hurt-at") == 0) {
                look.figure("hurt-at", look.frame);
                look.figure("hurt-after-bullet", look.frame - _lastFlightAt);
            }
        }
        // The gunners as drawn: how many stand at once, and each one's swings. A shot swings its chest one
        // way first (its slash's motion), the answer to a caught slash the other (the second slash's).
        const std::vector<DrawnBody> drawn = distinctBodies(look.device, kGunnerHeight);
        most("gunners", static_cast<int>(drawn.size()));
        std::vector<Gunner> gunners;
        for (const DrawnBody& body : drawn) {
            Gunner gunner{body};
            const auto nearest =
                std::min_element(_gunners.begin(), _gunners.end(), [&](const Gunner& a, const Gunner& b) {
                    return apart(a.body, body) < apart(b.body, body);
                });
            if (nearest != _gunners.end() && apart(nearest->body, body) < 0.5f) {
                gunner.swinging = nearest->swinging;
                gunner.calm = nearest->calm;
            }
            // A swing ends once the chest has kept within 0.6 radians for a few frames (a walk sways it
            // less; a swing crosses from one side to the other in fewer).
            const float twist = body.twist;
            gunner.calm = std::fabs(twist) < 0.6f ? gunner.calm + 1 : 0;
            if (gunner.calm >= 8) {
                gunner.swinging = false;
            } else if (!gunner.swinging && std::fabs(twist) > 0.8f) {
                gunner.swinging = true;
                seen[twist < 0.0f ? "shot-swings" : "other-swings"] += 1;
            }
            gunners.push_back(gunner);
        }
        _gunners = std::move(gunners);
        // A gunner's parry as the game holds it: its catch sensors stand unseen, and its answer to a caught
        // slash was not told apart from its other swings on the screen.
        if (CEnemyManager* enemies = CEnemyManager::GetCurrent()) {
            for (TPawn* gunner : enemies->LivePawns(-1)) {
                CCharacterComponent* character = nullptr;
                gunner->Send(CHashWrap("GetCharacterComponent"), &character);
                if (character != nullptr && !character->catchSensors.empty()) {
                    seen["parry-frames"] += 1;
                }
                const char* action = nullptr;
                gunner->Send(NameHashConstants::GetActionName, &action);
                if (action != nullptr && std::string(action) == "ParryAttack") {
                    seen["counter-frames"] += 1;
                }
            }
        }
    }

    struct Gunner {
        DrawnBody body;
        // Between its chest's first turn past 0.8 radians and its return to rest, and the frames it has
        // kept within 0.6 radians.
        bool swinging = false;
        int calm = 0;
    };

    HudPictures _pictures;
    std::map<const void*, Flight> _flights;
    std::vector<Gunner> _gunners;
    int _lastFlightAt = -1000;
};

// From a fresh game by pad alone: the first chapter cleared, then the ninth mission. The gunners' bullets
// are drawn on their way and home on her; one lands and her health digits fall; she closes with them and
// fells both, and the result comes up.
TEST(CharacterRoad, GunnersHomingBulletsFlyDrawnAndHurtHerUntilHerSlashesFellThem) {
    GameFolder folder;
    GunnerLooker gunners;
    const RunReport run =
        playInProcess(folder.root, kCharacterRoad, kCharacterRoadFrames, {gunners.looker()});
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    for (const std::string& refused : refusals(run.log)) {
        EXPECT_NE(std::find(kNotCarriedYet.begin(), kNotCarriedYet.end(), refused), kNotCarriedYet.end())
            << refused << " refused";
    }
    EXPECT_EQ(missingContent(run.log), std::vector<std::string>{});
    const auto figure = [&run](const char* name) {
        const auto found = run.figures.find(name);
        return found != run.figures.end() ? found->second : -1;
    };
    ASSERT_EQ(figure("in-mission"), 1) << run.raw;
    EXPECT_EQ(figure("gunners"), kGunnerCount) << "the gunners drawn at once";
    // The bullets: sparks drawn while they fly, metres on their way, turning as they home on her.
    EXPECT_GT(figure("bullet-frames"), 20) << run.raw;
    EXPECT_GT(figure("flight-cm"), 300);
    EXPECT_GT(figure("homing-frames"), 20);
    EXPECT_GT(figure("turn-degrees"), 5);
    // Bullets land before she has fought: her health digits fall.
    EXPECT_GT(figure("hurt-at"), 0) << "her health digits never fell\n" << run.raw;
    EXPECT_LT(figure("hurt-at"), kCharacterFightFrom);
    // The hit reaches her health a few frames after the bullet has gone.
    EXPECT_LE(figure("hurt-after-bullet"), 10) << run.raw;
    EXPECT_EQ(figure("health-drawn-highest"), 100);
    EXPECT_LT(figure("health-drawn-lowest"), 100);
    // The gunners parry while they shoot: their catch sensors stand, a slash is caught and answered. Each
    // gunner is drawn swinging its two shots from afar.
    EXPECT_GT(figure("parry-frames"), 0) << run.raw;
    EXPECT_GT(figure("counter-frames"), 0) << run.raw;
    EXPECT_GE(figure("shot-swings"), 2 * kGunnerCount) << "the gunners were not drawn swinging their shots\n"
                                                       << run.raw;
    EXPECT_GT(figure("result-at"), kCharacterFightFrom) << run.raw;
}

} // namespace
