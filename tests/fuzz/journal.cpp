// Fuzz target of the journal's chains and listing over rows as a linked
// device could send them: any bytes become journal rows (any device, rank,
// texts, NULLs, values of the wrong storage class, fingerprints right or
// wrong), then the sealing, the verification and a filtered listing run,
// and what the verification promises of its result is checked. A refusal
// (Erreur) is an answer; anything else escaping, or a broken promise, aborts.
//
// Seeds in corpus/journal: byte strings of ours, one per shape the chain
// tests cover (a sound chain, a gap, a repeated rank, NULL texts).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "moteur/base/sqlite.h"
#include "moteur/commun/erreur.h"
#include "moteur/foyer/schema.h"
#include "moteur/journal/journal.h"
#include "tests/fuzz/fuzz.h"

namespace {

using tarvik::base::Connexion;
using tarvik::fuzz::Lecteur;

void exiger(bool condition) {
    if (!condition) std::abort();
}

// The journal's own tables and guards, with the few tables its queries read.
Connexion& base() {
    static Connexion c = [] {
        auto x = Connexion::ouvrir(":memory:", Connexion::Acces::lecture_ecriture_creation);
        x.executer(
            "CREATE TABLE membres (id INTEGER PRIMARY KEY, prenom TEXT NOT NULL);"
            "CREATE TABLE synchro_horloge (id INTEGER PRIMARY KEY, appareil INTEGER NOT NULL);"
            "INSERT INTO synchro_horloge VALUES (1, 1000);"
            "CREATE TABLE synchro_lignes (uid TEXT PRIMARY KEY, tab TEXT, rid INTEGER);"
            "CREATE TABLE objets (id INTEGER PRIMARY KEY, habitation_id INTEGER);"
            "CREATE TABLE cave_lots (id INTEGER PRIMARY KEY, habitation_id INTEGER);"
            "INSERT INTO membres VALUES (1, 'Ana');"
            "INSERT INTO synchro_lignes VALUES ('h1', 'habitations', 1), ('o1', 'objets', 1), ('l1', 'cave_lots', 1);"
            "INSERT INTO objets VALUES (1, 1); INSERT INTO cave_lots VALUES (1, 1);");
        x.executer(tarvik::foyer::schema::lot_journal);
        return x;
    }();
    return c;
}

void remplir(Connexion& c, Lecteur& l) {
    auto inserer = c.preparer(
        "INSERT INTO journal (le_ms, appareil, auteur, auteur_nom, sujet, sujet_uid, action, avant, apres, rang, "
        "empreinte) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    std::string precedente;
    std::int64_t rang_suivi = 0;
    for (int ligne = 0; ligne < 64 && !l.fini(); ++ligne) {
        const std::uint8_t drapeaux = l.octet(), choix = l.octet();
        tarvik::journal::EntreeChaine e;
        e.appareil = 1000 + choix % 3;
        e.le_ms = choix & 0x80 ? l.entier() : ligne;
        e.auteur_nom = l.texte();
        e.sujet = (choix & 0x40) ? "habitations" : l.texte();
        if (drapeaux & 1) e.sujet_uid = l.texte();
        e.action = choix & 0x20 ? "retrait" : choix & 0x10 ? "ajout" : "modification";
        if (drapeaux & 2) e.avant = l.texte();
        if (drapeaux & 4) e.apres = l.texte();
        inserer.reinitialiser();
        inserer.lier(2, e.appareil).lier(4, e.auteur_nom).lier(5, e.sujet).lier(7, e.action);
        if (drapeaux & 0x80) inserer.lier(1, "pas un entier");  // another storage class
        else inserer.lier(1, e.le_ms);
        if (choix & 8) inserer.lier(3, std::int64_t{1});
        else inserer.lier_nul(3);
        e.sujet_uid ? inserer.lier(6, *e.sujet_uid) : inserer.lier_nul(6);
        e.avant ? inserer.lier(8, *e.avant) : inserer.lier_nul(8);
        e.apres ? inserer.lier(9, *e.apres) : inserer.lier_nul(9);
        if (drapeaux & 8) {
            // Sealed elsewhere: a rank that follows, repeats or jumps, and a
            // fingerprint that is right, wrong or missing.
            const std::int64_t rang = drapeaux & 0x10 ? rang_suivi + 1 : static_cast<std::int8_t>(l.octet());
            inserer.lier(10, rang);
            if (drapeaux & 0x20) {
                precedente = tarvik::journal::empreinte_journal(rang, precedente, e);
                inserer.lier(11, precedente);
            } else if (drapeaux & 0x40) {
                inserer.lier(11, l.texte());
            } else {
                inserer.lier_nul(11);
            }
            rang_suivi = rang;
        } else {
            inserer.lier_nul(10).lier_nul(11);
        }
        try {
            inserer.pas();
        } catch (const tarvik::Erreur&) {
            // The table's own checks (action, NOT NULL) refuse some rows.
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Connexion& c = base();
    c.executer("UPDATE journal_etat SET suspendu = 1; DELETE FROM journal; UPDATE journal_etat SET suspendu = 0;");
    Lecteur l(data, size);
    tarvik::journal::FiltreJournal filtre;
    const std::uint8_t f = l.octet();
    if (f & 1) filtre.habitation_id = 1;
    if (f & 2) filtre.sujet = "habitations";
    if (f & 4) filtre.avant_le_ms = 40, filtre.avant_id = 20;
    filtre.limite = static_cast<std::int8_t>(l.octet());
    remplir(c, l);
    try {
        tarvik::journal::chainer_journal(c);
    } catch (const tarvik::Erreur&) {
    }
    try {
        const auto v = tarvik::journal::verifier_chaines(c);
        std::int64_t scellees = 0;
        bool rompue = false;
        for (std::size_t i = 0; i < v.chaines.size(); ++i) {
            const auto& ch = v.chaines[i];
            exiger(i == 0 || v.chaines[i - 1].appareil < ch.appareil);
            exiger(ch.entrees > 0 && ch.manquantes >= 0);
            exiger(ch.local == (ch.appareil == 1000));
            scellees += ch.entrees;
            rompue = rompue || ch.rompue_au_rang.has_value();
        }
        exiger(v.intact == !rompue);
        exiger(scellees <= v.entrees && v.non_scellees <= v.entrees);
        (void)tarvik::journal::verification_en_json(v).dump();
    } catch (const tarvik::Erreur&) {
    }
    try {
        const auto liste = tarvik::journal::lister_journal(c, filtre);
        exiger(liste.size() <= static_cast<std::size_t>(std::clamp<std::int64_t>(*filtre.limite, 1, 200)));
        (void)liste.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    } catch (const tarvik::Erreur&) {
    }
    return 0;
}
