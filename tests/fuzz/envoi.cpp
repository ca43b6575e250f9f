// An upload as the shell hands it to the core: its companion header (the
// first line of the input, sent as "Membre-Id") and its raw body (the rest),
// read as the photo commands read the record id and as the restore reads
// its framed body (length, header text, payload) and the header's phrase.
#include "app/commandes/arguments.h"
#include "app/commandes/envois.h"
#include "app/sauvegarde/archive.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::app;
    const auto [entete, corps] = fuzz::couper(fuzz::texte(donnees, taille), '\n');
    Appel appel{"ajouter_photo_membre", Corps::depuis_octets(Octets(corps.begin(), corps.end())),
                {{"Membre-Id", std::string(entete)}}, "main", Reponse(nullptr)};
    try {
        (void)identifiant_entete(appel, "membre-id", "Membre de la photo non précisé.");
        // Accepted: an optional sign, then digits only.
        std::string_view chiffres = entete;
        if (chiffres.starts_with('+') || chiffres.starts_with('-')) chiffres.remove_prefix(1);
        if (chiffres.empty() || chiffres.find_first_not_of("0123456789") != std::string_view::npos)
            fuzz::defaut("identifiant accepté d'un en-tête qui n'est pas un nombre");
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    try {
        const Octets& brut = corps_binaire(appel, "Envoyez le fichier lui-même.");
        const EnvoiEncadre envoi = lire_envoi_encadre(brut, "envoi incomplet");
        if (envoi.entete.size() + envoi.charge.size() + 4 != brut.size()) fuzz::defaut("envoi découpé de travers");
        if (envoi.entete.size() <= entete_max) {
            const Arguments arguments(Corps::depuis_json(envoi.entete), "restaurer_sauvegarde");
            (void)arguments.requis<std::string>("phrase");
        }
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    return 0;
}
