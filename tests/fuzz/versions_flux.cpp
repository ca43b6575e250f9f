// What the update server sends, as the desktop self-update reads it: the
// feed's document, the build's signature (and the version its trusted
// comment names), the public key's text and a Content-Length value. The
// input holds a document and a signature separated by a NUL byte.
#include <string>

#include "app/versions/lecture.h"
#include "app/versions/signature.h"
#include "moteur/commun/fichiers.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::app;
    const auto [document, signature] = fuzz::couper(fuzz::texte(donnees, taille), '\0');
    try {
        (void)lire_document_flux(octets_de(document));
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    try {
        const SignatureMinisign s = lire_signature(signature);
        if (const auto v = version_signee(s.commentaire_fiable); v && (v->empty() || v->find('\t') != std::string::npos))
            fuzz::defaut("version signée vide ou sur plusieurs champs");
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    try {
        (void)lire_cle_publique(document);
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    if (const auto n = lire_taille_annoncee(document); n && lire_taille_annoncee(std::to_string(*n)) != n)
        fuzz::defaut("taille relue autre");
    return 0;
}
