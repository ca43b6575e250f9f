// The user-facing error chain.
#include "moteur/commun/erreur.h"

#include <cstring>

namespace tarvik {

Erreur::Erreur(std::vector<Message> messages)
    : messages_(std::move(messages)), francais_(texte(Langue::francais)) {}

Erreur::Erreur(std::string francais) : Erreur(std::vector<Message>{{std::move(francais), std::nullopt}}) {}

Erreur::Erreur(std::string francais, std::string anglais)
    : Erreur(std::vector<Message>{{std::move(francais), std::move(anglais)}}) {}

Erreur Erreur::systeme(std::string contexte, int numero) {
    // strerror_r's GNU form may return a static string rather than fill the buffer.
    char tampon[256] = {};
    const char* cause = strerror_r(numero, tampon, sizeof tampon);
    return Erreur(cause).avec_contexte(std::move(contexte));
}

Erreur Erreur::avec_contexte(std::string contexte) const {
    std::vector<Message> chaine{{std::move(contexte), std::nullopt}};
    chaine.insert(chaine.end(), messages_.begin(), messages_.end());
    return Erreur(std::move(chaine));
}

Erreur Erreur::avec_contexte(std::string francais, std::string anglais) const {
    std::vector<Message> chaine{{std::move(francais), std::move(anglais)}};
    chaine.insert(chaine.end(), messages_.begin(), messages_.end());
    return Erreur(std::move(chaine));
}

std::string Erreur::texte(Langue langue) const {
    std::string sortie;
    for (const Message& m : messages_) {
        if (!sortie.empty()) sortie += ": ";
        sortie += (langue == Langue::anglais && m.anglais) ? *m.anglais : m.francais;
    }
    return sortie;
}

Erreur message_bilingue(std::string francais, std::string anglais) {
    return Erreur(std::move(francais), std::move(anglais));
}

}  // namespace tarvik
