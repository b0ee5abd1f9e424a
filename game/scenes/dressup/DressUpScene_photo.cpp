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
#include <utility>

void DressUpScene::Done_Method() {
    scene_kit::playEffect("Click_2.mp3");
    finished = true;
    for (const studio_table::Piece& p : studio_table::pieces()) {
        eng::Sprite* s = this->*p.member;
        if (p.finish == studio_table::AtFinish::Leaves) {
            s->setPosition(studio_table::kAway * scaleX, studio_table::kAway * scaleY);
        } else if (p.finish == studio_table::AtFinish::ComesIn) {
            s->setPosition(p.finishAt.x * scaleX, p.finishAt.y * scaleY);
        }
    }
}

// Only a picture that is whole on disk goes to the host. The host is told
// even when the studio was left meanwhile: the player asked for the photo,
// and the call needs nothing of the scene.
void DressUpScene::Camera_Method() {
    scene_kit::playEffect("Camera.mp3");
    savePicture([](bool saved) {
        if (saved) {
            AdCall_Jni::SaveImageToJNI(true);
        }
    });
}

void DressUpScene::Share_Method() {
    scene_kit::playEffect("Click_2.mp3");
    savePicture([](bool saved) {
        if (saved) {
            AdCall_Jni::ShareImageToJNI(true);
        }
    });
}

void DressUpScene::savePicture(eng::PngSaver::Done done) {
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

    auto target = eng::RenderTarget::create(context, width, height);
    bool drawn = false;
    if (target) {
        target->setPosition(static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f);
        if (target->begin()) {
            target->visitTree(parent() != nullptr ? *parent() : *this);
            target->end(); // flushes the drawing into the target
            drawn = true;
        }
    }

    for (eng::Node* n : controls) {
        n->setVisible(true);
    }
    // Every failure here and in the saver is logged once by the engine,
    // naming the file or the step; the host only hears of a whole file.
    if (!drawn) {
        done(false);
        return;
    }
    context.pngSaver->saveTarget(std::move(target), path, std::move(done));
}
