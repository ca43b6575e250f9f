// The one error type of user-facing failures.
//
// An error is a chain of messages, outermost first: a context ("écriture de
// /x") followed by its causes. Each message is French, with an optional
// English twin; the command layer shows the chain joined by ": " in the
// interface language. Functions that can fail throw an Erreur; nothing else
// is thrown across module boundaries for a failure the user should read.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

enum class Langue { francais, anglais };

class Erreur : public std::exception {
public:
    struct Message {
        std::string francais;
        std::optional<std::string> anglais;  // none: the French text serves both
    };

    // A French-only message.
    explicit Erreur(std::string francais);
    // A French sentence with its English twin.
    Erreur(std::string francais, std::string anglais);

    // A failure of the system call behind `contexte` ("lecture de /x"), with
    // the system's own text for `numero` (an errno value) as its cause.
    static Erreur systeme(std::string contexte, int numero);

    // This error under a context: "contexte: <this error>".
    Erreur avec_contexte(std::string contexte) const;
    Erreur avec_contexte(std::string francais, std::string anglais) const;

    // The chain joined by ": ", each message in the given language.
    std::string texte(Langue langue) const;
    const std::vector<Message>& messages() const { return messages_; }

    // The French chain, as a log or another error shows it.
    const char* what() const noexcept override { return francais_.c_str(); }

private:
    explicit Erreur(std::vector<Message> messages);
    std::vector<Message> messages_;
    std::string francais_;
};

// The French and English pair of a user-facing refusal.
Erreur message_bilingue(std::string francais, std::string anglais);

}  // namespace tarvik
