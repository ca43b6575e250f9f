#include "radio/poste/fichiers_poste.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/sha256.h"
#include "radio/messages.h"
#include "radio/poste/json_poste.h"

namespace tarvik::radio {

namespace {

void ecrire(const fs::path& chemin, const std::string& texte) {
    chiffrement::ecrire_selon_dossier(
        chemin, std::span(reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()));
}

std::string lignes_messages(const std::vector<MessageRadio>& messages) {
    if (messages.empty()) return "\n";
    std::string texte;
    for (const auto& m : messages) {
        texte += ecrire_message_radio(m);
        texte += '\n';
    }
    return texte;
}

std::string lignes_objets(const StatutPoste& statut) {
    std::string texte;
    for (const auto& [id, objet] : statut.objets.objets()) {
        const auto entree = statut.registre.find(id);
        if (entree == statut.registre.end()) continue;
        const ObjetEnregistre ligne{en_hexadecimal(encoder_message_radio(MessageAir(objet))), entree->second.de,
                                    entree->second.le_ms, entree->second.a_diffuser};
        texte += ecrire_objet_enregistre(ligne);
        texte += '\n';
    }
    return texte;
}

std::uint32_t noeud_tire(const fs::path& dossier, unsigned essai) {
    const auto maintenant = std::chrono::system_clock::now().time_since_epoch();
    Sha256 empreinte;
    empreinte.ajouter(std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(maintenant).count()) + "|" +
                      std::to_string(::getpid()) + "|" + dossier.string() + "|" + std::to_string(essai));
    const auto d = empreinte.terminer();
    return std::uint32_t{d[0]} | std::uint32_t{d[1]} << 8 | std::uint32_t{d[2]} << 16 | std::uint32_t{d[3]} << 24;
}

}  // namespace

void enregistrer_etat_radio(const fs::path& dossier_radio, const StatutPoste& statut) {
    creer_dossiers_prives(dossier_radio);
    ecrire(dossier_radio / "messages.jsonl", lignes_messages(statut.messages));
    std::vector<Contact> contacts;
    contacts.reserve(statut.contacts.size());
    for (const auto& [noeud, contact] : statut.contacts) contacts.push_back(contact);
    ecrire(dossier_radio / "contacts.json", ecrire_contacts(contacts));
    ecrire(dossier_radio / "objets.jsonl", lignes_objets(statut));
}

bool noeud_reserve(std::uint32_t noeud) {
    return noeud == 0 || noeud == 0xFFFFFFFF || noeud == noeud_base_simulee;
}

std::uint32_t tirer_noeud(const std::function<std::uint32_t(unsigned essai)>& tirage) {
    for (unsigned essai = 0;; ++essai)
        if (const auto noeud = tirage(essai); !noeud_reserve(noeud)) return noeud;
}

std::uint32_t lire_identite_poste(const fs::path& dossier_radio) {
    const fs::path chemin = dossier_radio / "identite.json";
    try {
        const Octets octets = lire_fichier(chemin, taille_max_reglages);
        const auto noeud = lire_identite(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
        if (!noeud_reserve(noeud)) return noeud;
    } catch (const Erreur&) {
    }
    const auto noeud = tirer_noeud([&](unsigned essai) { return noeud_tire(dossier_radio, essai); });
    try {
        // Never encrypted, so written even while the folder is locked; its
        // folders and mode are the data folder's all the same.
        ecrire_fichier_protege(chemin, octets_de(R"({"noeud":)" + std::to_string(noeud) + "}"));
    } catch (const std::exception&) {
        // Drawn again at the next reading.
    }
    return noeud;
}

}  // namespace tarvik::radio
