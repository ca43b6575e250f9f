/*
 * Saves the station's records and keeps its node number. A save sends the messages through
 * enregistrer_messages, which compares them with what this process last wrote, held in `journaux`
 * under its mutex, and either appends the difference or rewrites the file; contacts and objects
 * are rewritten whole each time. Appending relies on how lire_journal_messages replays the lines:
 * a repeated id keeps its first place, and an erasing line drops it. The identity is separate: it
 * is read from its own plain file, or drawn and stored when no usable number is there.
 */
#include "radio/poste/fichiers_poste.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/sha256.h"
#include "radio/messages.h"
#include "radio/poste/json_poste.h"

namespace tarvik::radio {

namespace {

void ecrire(const fs::path& chemin, const std::string& texte) {
    // Replaces the whole file, in the form its folder calls for; the span views the text's bytes
    // without copying them.
    chiffrement::ecrire_selon_dossier(
        chemin, std::span(reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()));
}

std::string lignes_messages(const std::vector<MessageRadio>& messages) {
    // The reader sees one blank line here and skips it as no valid record; enregistrer_messages
    // counts it as one line.
    if (messages.empty()) return "\n";
    std::string texte;
    for (const auto& m : messages) {
        texte += ecrire_message_radio(m);
        texte += '\n';
    }
    return texte;
}

// lire_effacement_message matches these two pieces byte for byte, so changing either makes erasing
// lines already on disk unrecognised and brings their messages back.
constexpr std::string_view debut_effacement = R"({"id":)";
constexpr std::string_view fin_effacement = R"(,"efface":true})";

// What tells a file apart from the one a save left: a restore, another
// writer or a torn append changes one of these.
struct Empreinte {
    std::uintmax_t taille = 0;
    fs::file_time_type modifie{};
    // Changes when another file is renamed over this one, even with the same size and time.
    ino_t inode = 0;
    bool operator==(const Empreinte&) const = default;
};

// What this process last left in a `messages.jsonl`, to append to it.
struct JournalMessages {
    std::vector<MessageRadio> ecrits;  // the records the file gives, in order
    std::size_t lignes = 0;            // its lines, superseded ones included
    Empreinte laisse;
};

// Held for a whole save, so that no other save comes between comparing the file and appending to
// it.
std::mutex mutex_journaux;
// An entry exists only for a file in an unprotected folder that this process wrote whole; without
// one, the next save is a whole rewrite.
std::map<fs::path, JournalMessages> journaux;

// Nothing when either query fails, and an empty optional never equals a remembered fingerprint, so
// the caller then rewrites the file.
std::optional<Empreinte> empreinte_fichier(const fs::path& chemin) {
    struct stat st {};
    if (::stat(chemin.c_str(), &st) != 0) return std::nullopt;
    std::error_code erreur;
    const auto modifie = fs::last_write_time(chemin, erreur);
    if (erreur) return std::nullopt;
    return Empreinte{static_cast<std::uintmax_t>(st.st_size), modifie, st.st_ino};
}

// To be called once the writing is finished, since any later change to the file makes the
// fingerprint differ.
void noter_journal(JournalMessages& journal, const fs::path& chemin) {
    const auto e = empreinte_fichier(chemin);
    if (!e) throw Erreur("écriture de " + chemin.string());
    journal.laisse = *e;
}

// The lines that bring the file from `journal.ecrits` to `messages`;
// nothing when only a whole rewrite keeps the order.
std::optional<std::string> lignes_a_ajouter(const JournalMessages& journal, const std::vector<MessageRadio>& messages) {
    // Points into journal.ecrits, which must not change while this map is in use.
    std::unordered_map<std::uint64_t, const MessageRadio*> ecrits;
    ecrits.reserve(journal.ecrits.size());
    for (const auto& m : journal.ecrits) ecrits.emplace(m.id, &m);
    // The reader keeps a record where its id first came, so a new record
    // must come after every one already there.
    const std::uint64_t dernier = journal.ecrits.empty() ? 0 : journal.ecrits.back().id;
    // Example: from 1, 2, 3 to a changed 2, 3 and a new 4, the text is the record 2, the record 4,
    // then the erasure of 1.
    std::string texte;
    std::unordered_set<std::uint64_t> presents;
    presents.reserve(messages.size());
    bool nouveau_vu = false;
    for (const auto& m : messages) {
        presents.insert(m.id);
        const auto it = ecrits.find(m.id);
        // With 3 and 7 in the file, a new 5 would be read back after 7 instead of between them.
        if (it == ecrits.end() && m.id <= dernier) return std::nullopt;
        // An existing record that follows a new one cannot be matched either: the appended line
        // would be read after it.
        if (it != ecrits.end() && nouveau_vu) return std::nullopt;
        nouveau_vu = nouveau_vu || it == ecrits.end();
        // An unchanged record needs no line; a changed one is written again, and the reader puts
        // it in its old place.
        if (it != ecrits.end() && *it->second == m) continue;
        texte += ecrire_message_radio(m);
        texte += '\n';
    }
    for (const auto& m : journal.ecrits)
        if (!presents.count(m.id)) {
            texte += debut_effacement;
            texte += std::to_string(m.id);
            texte += fin_effacement;
            texte += '\n';
        }
    return texte;
}

void ajouter_au_fichier(const fs::path& chemin, const std::string& texte) {
    // No O_CREAT: the file must already be there. O_APPEND puts each write at the current end, and
    // O_NOFOLLOW refuses a symbolic link as the last component.
    Descripteur fd(::open(chemin.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valide()) throw Erreur::systeme("écriture de " + chemin.string(), errno);
    ecrire_tout(fd.get(), octets_de(texte), chemin);
    // The close is explicit because it too can report a failed write.
    if (::fdatasync(fd.get()) != 0 || fd.fermer() != 0) throw Erreur::systeme("écriture de " + chemin.string(), errno);
}

void enregistrer_messages(const fs::path& chemin, const std::vector<MessageRadio>& messages) {
    const std::lock_guard verrou(mutex_journaux);
    const auto cle = chiffrement::cle_du_chemin(chemin);
    auto it = journaux.find(chemin);
    // No messages: the file is written whole, one line feed.
    if (cle.etat == chiffrement::CleDossier::Etat::NonProtege && it != journaux.end() && !messages.empty()) {
        JournalMessages& journal = it->second;
        // False after a restore or another writer's change; the remembered records then no longer
        // describe the file.
        const bool intact = empreinte_fichier(chemin) == journal.laisse;
        const auto ajout = intact ? lignes_a_ajouter(journal, messages) : std::nullopt;
        const std::size_t lignes = ajout ? journal.lignes + static_cast<std::size_t>(
                                                                 std::count(ajout->begin(), ajout->end(), '\n'))
                                         : 0;
        // Bounds the superseded lines while letting short journals grow. With 100 messages the
        // limit is 264 lines: an append reaching 264 is made, one reaching 265 becomes a rewrite
        // back to 100.
        if (ajout && lignes <= 2 * messages.size() + 64) {
            // Nothing changed: the file is not touched and its fingerprint stays valid.
            if (ajout->empty()) return;
            try {
                ajouter_au_fichier(chemin, *ajout);
                journal.ecrits = messages;
                journal.lignes = lignes;
                noter_journal(journal, chemin);
                return;
            } catch (...) {
                // A torn line is the reader's to drop; the next save starts afresh.
                journaux.erase(it);
                throw;
            }
        }
    }
    // Forgotten before the write, so that if ecrire throws, the next save does not append on the
    // strength of an outdated entry.
    if (it != journaux.end()) journaux.erase(it);
    ecrire(chemin, lignes_messages(messages));
    // An encrypted file gets no entry, which keeps later saves from appending plain lines to it.
    if (cle.etat != chiffrement::CleDossier::Etat::NonProtege) return;
    JournalMessages journal;
    journal.ecrits = messages;
    // At least 1, for the lone line feed written when there are no messages.
    journal.lignes = std::max<std::size_t>(messages.size(), 1);
    try {
        noter_journal(journal, chemin);
    } catch (const Erreur&) {
        // The messages are already written; without a fingerprint the next save merely rewrites
        // them whole.
        return;
    }
    journaux.emplace(chemin, std::move(journal));
}

std::string lignes_objets(const StatutPoste& statut) {
    std::string texte;
    for (const auto& [id, objet] : statut.objets.objets()) {
        const auto entree = statut.registre.find(id);
        if (entree == statut.registre.end()) continue;
        // The reverse of the decoding in charger_statut_poste. ObjetEnregistre takes `de` before
        // `le_ms`, the opposite of EntreeRegistre.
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
    // The process number and folder separate stations drawing at the same instant; the attempt's
    // rank changes the digest even if the clock has not moved.
    empreinte.ajouter(std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(maintenant).count()) + "|" +
                      std::to_string(::getpid()) + "|" + dossier.string() + "|" + std::to_string(essai));
    const auto d = empreinte.terminer();
    // The first four digest bytes, lowest first: 01 02 00 00 gives 513. Widening before the shift
    // keeps the top byte out of a signed int.
    return std::uint32_t{d[0]} | std::uint32_t{d[1]} << 8 | std::uint32_t{d[2]} << 16 | std::uint32_t{d[3]} << 24;
}

}  // namespace

void enregistrer_etat_radio(const fs::path& dossier_radio, const StatutPoste& statut) {
    creer_dossiers_prives(dossier_radio);
    enregistrer_messages(dossier_radio / "messages.jsonl", statut.messages);
    std::vector<Contact> contacts;
    contacts.reserve(statut.contacts.size());
    // The map's key is dropped because each contact carries its own node, by which the loader
    // files it again.
    for (const auto& [noeud, contact] : statut.contacts) contacts.push_back(contact);
    ecrire(dossier_radio / "contacts.json", ecrire_contacts(contacts));
    ecrire(dossier_radio / "objets.jsonl", lignes_objets(statut));
}

std::optional<std::uint64_t> lire_effacement_message(std::string_view ligne) {
    if (!ligne.starts_with(debut_effacement) || !ligne.ends_with(fin_effacement)) return std::nullopt;
    // The two pieces share no character where they could overlap, so this length cannot go below
    // zero. {"id":12,"efface":true} has 23 characters, and 23 - 6 - 15 leaves the 2 of "12".
    const auto chiffres = ligne.substr(debut_effacement.size(),
                                       ligne.size() - debut_effacement.size() - fin_effacement.size());
    std::uint64_t id = 0;
    const auto [fin, erreur] = std::from_chars(chiffres.data(), chiffres.data() + chiffres.size(), id);
    // The digits must fill the gap entirely: "12x", an empty gap, a sign or a number beyond 64
    // bits is refused, and the line then goes to the record parser.
    if (erreur != std::errc() || fin != chiffres.data() + chiffres.size() || chiffres.empty()) return std::nullopt;
    return id;
}

bool noeud_reserve(std::uint32_t noeud) {
    // 0 already means "made here" in the registry, and 0xFFFFFFFF is a message's default
    // destination.
    return noeud == 0 || noeud == 0xFFFFFFFF || noeud == noeud_base_simulee;
}

std::uint32_t tirer_noeud(const std::function<std::uint32_t(unsigned essai)>& tirage) {
    // There is no limit on attempts, so `tirage` must vary its result, or a reserved number would
    // be drawn endlessly.
    for (unsigned essai = 0;; ++essai)
        if (const auto noeud = tirage(essai); !noeud_reserve(noeud)) return noeud;
}

std::uint32_t lire_identite_poste(const fs::path& dossier_radio) {
    const fs::path chemin = dossier_radio / "identite.json";
    try {
        const Octets octets = lire_fichier(chemin, taille_max_reglages);
        const auto noeud = lire_identite(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
        // A reserved number in the file counts as none and is replaced by the draw below.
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
