// Sparkles where a new item sits on the character, drawn above everything
// but the tool menu. Each system is finite and leaves the layer by itself.
#include "scenes/dressup/DressUpScene.hpp"

#include "app/scene_kit.hpp"
#include "engine/particles.hpp"

namespace {

constexpr int kEffectZ = 100;

// Design coordinate -> layer coordinate for a quotient (visible / design).
// Whole design numbers multiply in float; fractional ones in double and are
// then narrowed, so every effect lands on the same pixel on every build.
float place(int design, float quotient) {
    return static_cast<float>(design) * quotient;
}
float place(double design, float quotient) {
    return static_cast<float>(design * quotient);
}

template <class X, class Y>
eng::Vec2 at(X x, Y y, eng::Size visible) {
    return {place(x, visible.width / 768), place(y, visible.height / 1024)};
}

} // namespace

eng::ParticleSystem* DressUpScene::startEffect(const char* plist, eng::Vec2 where) {
    auto system = eng::ParticleSystem::create(scene_kit::context(), plist);
    if (!system) {
        return nullptr; // the engine has logged the broken description
    }
    system->setPosition(where);
    system->setScale(scaleY); // uniform: sparkles keep their shape on any screen
    return add(std::move(system), kEffectZ);
}

void DressUpScene::Particalhair() {
    itemEffect = startEffect("Hair_partical.plist", at(345, 870, visibleSize));
}

void DressUpScene::Particaldress() {
    itemEffect = startEffect("dress_change_part.plist", at(333, 512, visibleSize));
}

void DressUpScene::ParticalNeckless() {
    itemEffect = startEffect("star_blue.plist", at(378, 710, visibleSize));
}

void DressUpScene::ParticalBag() {
    itemEffect = startEffect("star_blue.plist", at(514.78479, 761.590088, visibleSize));
}

void DressUpScene::Particalearring() {
    leftEffect = startEffect("star_earring.plist", at(325.096344, 803.521179, visibleSize));
    rightEffect = startEffect("star_earring.plist", at(420.938904, 803.521179, visibleSize));
}

void DressUpScene::ParticalCap() {
    itemEffect = startEffect("star_blue.plist", at(370, 904, visibleSize));
}

void DressUpScene::ParticalShoe() {
    leftEffect = startEffect("star_blue.plist", at(356.045471, 49.759239, visibleSize));
    rightEffect = startEffect("star_blue.plist", at(394.981567, 47.762531, visibleSize));
}

void DressUpScene::ParticalBottom() {
    itemEffect = startEffect("Hair_partical.plist", at(345, 256, visibleSize));
}
