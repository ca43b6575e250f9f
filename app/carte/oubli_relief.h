// The installers' reminder to the elevation cache: once a pack or an
// update has written its files (or part of them, when it failed), every
// cell is read again, so that a tile installed while the program runs is
// drawn at once instead of its cell answering "no relief".
#pragma once

#include "app/commandes/etats.h"
#include "moteur/carte/relief.h"

namespace tarvik::app {

class OublierRelief {
public:
    explicit OublierRelief(const Etats& etats) : etats_(etats) {}
    OublierRelief(const OublierRelief&) = delete;
    OublierRelief& operator=(const OublierRelief&) = delete;
    ~OublierRelief() {
        if (const auto relief = etats_.chercher<carte::Relief>()) relief->vider();
    }

private:
    const Etats& etats_;
};

}  // namespace tarvik::app
