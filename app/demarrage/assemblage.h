// Builds the native core for a data root: the shared states, the commands
// and the plugins, as the program has them once started. The desktop
// shell and the command-line test tool start from it.
#pragma once

#include <memory>
#include <string>

#include "app/demarrage/plugins_appareil.h"
#include "app/demarrage/racine.h"
#include "app/interface/pont.h"
#include "app/noyau/noyau.h"
#include "app/plateforme/audio.h"
#include "app/plateforme/trousseau.h"

namespace tarvik::app {

// The states the program registers before its start-up loading (opened
// files and links, the running services' stop hooks).
void inscrire_etats_du_programme(Etats& etats);

// The desktop's opener, no window and no content protection.
Bureau bureau_sans_fenetre();

// The core as the real start-up assembles it, without a window: the same
// states, the same files read before the first command. It holds the data
// root's lock for its life; another process holding it is refused with
// racine_deja_ouverte before anything is read or written.
// `trousseau`: the keychain that holds the vault's key when no lock code
// seals it (the system's Secret Service unless a test gives another).
// `bureau`: what the device plugins reach of the desktop (no window here).
// `audio`: the sound devices, PortAudio's when none is given.
std::unique_ptr<Noyau> assembler_noyau(const Emplacements& emplacements, std::shared_ptr<PontInterface> pont,
                                       std::string cle_invocation,
                                       std::shared_ptr<Trousseau> trousseau = trousseau_du_systeme(),
                                       Bureau bureau = bureau_sans_fenetre(),
                                       std::shared_ptr<Audio> audio = nullptr);

}  // namespace tarvik::app
