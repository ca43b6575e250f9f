/*
 * Decides which words of a question carry no search value, and straightens typographic
 * apostrophes. The two word lists are constant arrays, exposed as spans and merged on first use
 * into one hash set for lookups. A word is folded before it is looked up, so the lists work only
 * as long as their entries are written in that same folded form.
 */
#include "moteur/wikipedia/mots_vides.h"

#include <array>
#include <unordered_set>

#include "moteur/wikipedia/texte_html.h"

namespace tarvik::wikipedia {

namespace {

// An entry with an accent or a capital would never match, hence "etre" and "meme". Pieces such as
// "l", "qu" and "jusqu" are what remains before an apostrophe once a question is split there. The
// size is written out: a word too many does not compile, while a word too few leaves an empty
// entry at the end, so change both together.
constexpr std::array<std::string_view, 186> francais = {
    "le", "la", "les", "l", "de", "du", "des", "d", "un", "une", "et", "ou", "a", "au", "aux", "en", "pour",
    "par", "sur", "sous", "avec", "sans", "dans", "chez", "entre", "vers", "comment", "quel", "quelle",
    "quels", "quelles", "quoi", "que", "qui", "qu", "combien", "pourquoi", "quand", "est", "sont", "etre",
    "ai", "as", "avons", "avez", "ont", "avoir", "faut", "peut", "peuvent", "puis", "dois", "doit", "doivent",
    "faire", "fait", "il", "elle", "ils", "elles", "je", "j", "tu", "on", "nous", "vous", "se", "s", "ce", "c",
    "cet", "cette", "ces", "mon", "ma", "mes", "ton", "ta", "tes", "son", "sa", "ses", "notre", "nos", "votre",
    "vos", "leur", "leurs", "y", "ne", "n", "pas", "plus", "moins", "tres", "bien", "tout", "tous", "toute",
    "toutes", "autre", "autres", "meme", "si", "alors", "donc", "car", "mais", "plusieurs", "chaque",
    "quelque", "quelques", "encore", "deja", "apres", "avant", "pendant", "depuis", "jusqu", "lorsque",
    "lorsqu", "moi", "lui", "eux", "cela", "ca", "ceci", "oui", "non", "fois", "m", "t", "the", "and", "of",
    "how", "what", "est-ce", "utiliser", "fabriquer", "reconnaitre", "traiter", "soigner", "garder", "mettre",
    "prevoir", "construire", "allumer", "conserver", "recuperer", "rendre", "installer", "savoir", "donner",
    "transporter", "stocker", "entretenir", "remplacer", "manger", "poser", "attraper", "ramasser", "declarer",
    "emettre", "creuser", "occuper", "rassurer", "gerer", "communiquer", "ecouter", "immobiliser", "retirer",
    "debarrasser", "laver", "orienter", "brancher", "recharger", "proteger", "trouver", "aller", "prendre",
    "droit", "besoin", "personne", "chose", "facon"
};

// Some words, such as "a" and "on", are in the French list too; the merged set holds them once.
constexpr std::array<std::string_view, 158> anglais = {
    "a", "an", "the", "and", "or", "but", "if", "then", "than", "so", "of", "to", "in", "on", "at", "by",
    "for", "from", "with", "without", "into", "onto", "about", "after", "before", "during", "while", "over",
    "under", "up", "down", "out", "off", "is", "are", "was", "were", "be", "been", "being", "am", "do", "does",
    "did", "done", "have", "has", "had", "can", "could", "should", "would", "will", "shall", "may", "might",
    "must", "i", "me", "my", "we", "us", "our", "you", "your", "he", "him", "his", "she", "her", "it", "its",
    "they", "them", "their", "this", "that", "these", "those", "there", "here", "what", "whats", "which",
    "who", "whom", "whose", "when", "where", "why", "how", "not", "no", "yes", "all", "any", "some", "each",
    "every", "other", "others", "more", "most", "less", "much", "many", "very", "just", "only", "also", "too",
    "still", "again", "best", "good", "way", "ways", "someone", "somebody", "something", "anything",
    "everything", "person", "people", "thing", "things", "need", "needs", "get", "make", "use", "using",
    "keep", "give", "take", "put", "find", "know", "tell", "help", "recognize", "recognise", "build",
    "prepare", "stop", "start", "safe", "safely", "long", "enough", "one", "two", "first", "next", "home",
    "house", "day", "days"
};

}  // namespace

// The spans view arrays that live as long as the program, so callers may keep them.
std::span<const std::string_view> mots_vides_francais() { return francais; }
std::span<const std::string_view> mots_vides_anglais() { return anglais; }

bool est_mot_vide(std::string_view mot) {
    // Built once, at the first call, and initialised safely even if several threads arrive
    // together. Its views point into the constant arrays, so no text is copied and none can
    // dangle.
    static const std::unordered_set<std::string_view> vides = [] {
        std::unordered_set<std::string_view> s(francais.begin(), francais.end());
        s.insert(anglais.begin(), anglais.end());
        return s;
    }();
    return vides.contains(motif_sans_accents(mot));
}

// Copies byte by byte. Both searched characters start with a UTF-8 lead byte, so a match cannot
// begin in the middle of another character.
std::string apostrophes_droites(std::string_view texte) {
    std::string sortie;
    // Each replacement shortens the text, so the input size is always enough.
    sortie.reserve(texte.size());
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const std::string_view reste = texte.substr(i);
        if (reste.starts_with("\u2019")) {
            // U+2019 takes three bytes in UTF-8: two are skipped here and the loop's own increment
            // passes the third. "l’eau" goes from seven bytes to five.
            sortie += '\'';
            i += 2;
        } else if (reste.starts_with("\u02BC")) {
            // U+02BC takes two bytes, so only one more is skipped.
            sortie += '\'';
            i += 1;
        } else {
            sortie += texte[i];
        }
    }
    return sortie;
}

}  // namespace tarvik::wikipedia
