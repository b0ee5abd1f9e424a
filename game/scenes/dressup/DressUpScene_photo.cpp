// The finish clears the panel away and brings in photo and share; both save
// the screen, without the controls, to Image_Save.png for the host app.
#include "scenes/dressup/DressUpScene.hpp"
#include "scenes/dressup/DressUpScene_table.hpp"

#include "app/scene_kit.hpp"
#include "bridge/AdCall_Jni.hpp"
#include "engine/capture.hpp"
#include "engine/files.hpp"
#include "engine/menu.hpp"
#include "engine/sprite.hpp"
#include "engine/texture.hpp"

#include <string>

void DressUpScene::Done_Method() {
    scene_kit::playEffect("Click_2.mp3");
    for (const studio_table::Piece& p : studio_table::pieces()) {
        eng::Sprite* s = this->*p.member;
        if (p.finish == studio_table::AtFinish::Leaves) {
            s->setPosition(studio_table::kAway * scaleX, studio_table::kAway * scaleY);
        } else if (p.finish == studio_table::AtFinish::ComesIn) {
            s->setPosition(p.finishAt.x * scaleX, p.finishAt.y * scaleY);
        }
    }
}

void DressUpScene::Camera_Method() {
    scene_kit::playEffect("Camera.mp3");
    // Only a picture that is whole on disk goes to the host.
    if (savePicture()) {
        AdCall_Jni::SaveImageToJNI(true);
    }
}

void DressUpScene::Share_Method() {
    scene_kit::playEffect("Click_2.mp3");
    if (savePicture()) {
        AdCall_Jni::ShareImageToJNI(true);
    }
}

bool DressUpScene::savePicture() {
    // Hidden and shown again inside this one callback: the player never sees
    // them go, and the picture shows only the character.
    eng::Node* controls[] = {homeItem, musicItem, restartItem, cameraButton, shareButton};
    for (eng::Node* n : controls) {
        n->setVisible(false);
    }

    const eng::Context& context = scene_kit::context();

    const eng::Size win = context.winSize();
    const int width = static_cast<int>(win.width);
    const int height = static_cast<int>(win.height);
    context.files->remakeWritableDir();
    const std::string path = context.files->writableDir() + "/Image_Save.png";

    bool saved = false;
    auto target = eng::RenderTarget::create(context, width, height);
    if (target) {
        target->setPosition(static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f);
        if (target->begin()) {
            target->visitTree(parent() != nullptr ? *parent() : *this);
            target->end(); // flushes the drawing into the target
            if (auto image = target->readImage()) {
                saved = eng::savePng(*image, path);
            }
        }
    }

    for (eng::Node* n : controls) {
        n->setVisible(true);
    }
    // Every failure above has already been logged once by the engine, naming
    // the file or the step; the caller only has to keep the host out of it.
    return saved;
}
