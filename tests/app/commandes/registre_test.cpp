/*
 * Follows a call from its name and raw body to its answer: the registry looks up the exact name,
 * the handler reads typed arguments, and its result or exception becomes JSON or one sentence for
 * the page. The Aiguillage fixture registers small handlers under real command names and posts
 * calls to them, while the remaining tests use the parsing and registration pieces directly. The
 * interface language is shared by the whole process, so the fixture restores French when a test
 * ends.
 */
#include "app/commandes/registre.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "app/commandes/envois.h"
#include "app/commandes/langue.h"
#include "app/commandes/noms.h"
#include "app/execution/execution.h"
#include "moteur/commun/texte.h"
#include "tests/app/doubles.h"

namespace tarvik::app {
namespace {

using test::appel_json;
using test::appel_octets;
using test::RepondeurEnregistreur;
using nlohmann::json;

class Aiguillage : public ::testing::Test {
protected:
    Aiguillage() {
        // Real command names, test handlers: the registry only knows names and modes.
        registre.enregistrer("sac", Mode::synchrone, [this](const ContexteCommande& c) -> Resultat {
            const auto id = c.arguments.requis<std::int64_t>("membreId");
            // An absent leger counts as false, but one of the wrong type still throws: value_or
            // covers absence, not bad input.
            const bool leger = c.arguments.optionnel<bool>("leger").value_or(false);
            ++appels;  // the work, reached only with good arguments
            return json{{"membre", id}, {"leger", leger}};
        });
        // The mode given here must agree with the one listed for the name, or enregistrer throws.
        registre.enregistrer("demander_permission_notifications", Mode::asynchrone,
                             [](const ContexteCommande&) -> Resultat { return json("asynchrone"); });
        registre.enregistrer("catalogue_potager_uk", Mode::synchrone, [](const ContexteCommande&) -> Resultat { return json("uk"); });
        registre.enregistrer("catalogue_potager_us", Mode::synchrone, [](const ContexteCommande&) -> Resultat { return json("us"); });
        registre.enregistrer("effacer_conversation_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
            // An absent argument gives 0, the same answer as an explicit 0.
            return json(c.arguments.optionnel<std::uint32_t>("avec").value_or(0));
        });
        registre.enregistrer("definir_photo_membre", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
            // The kind of body is checked before the header, so a JSON call gets the photo
            // sentence even though it also lacks the member id.
            const Octets& photo = corps_binaire(c.appel, "La photo doit être envoyée en binaire.");
            const auto id = identifiant_entete(c.appel, "membre-id", "Membre de la photo non précisé.");
            return json{{"id", id}, {"octets", photo.size()}};
        });
        registre.enregistrer("rediger_reactions", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
            // Taken before the loop, so a call without auFil is refused before it has sent a
            // message.
            const Canal canal = c.canal("auFil");
            for (int i = 0; i < 100; ++i) canal.envoyer(json{{"etape", "texte"}, {"apercu", std::to_string(i)}});
            c.emettre("notifications-maj", nullptr);
            return json("fini");
        });
        // Copies its record, as the real handlers do: the copy recurses once per level.
        registre.enregistrer("enregistrer_article_sac", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
            const json article = c.arguments.requis<json>("article");
            return json(article.dump().size());
        });
        registre.enregistrer("statut", Mode::asynchrone, [](const ContexteCommande&) -> Resultat {
            // Not an Erreur but a plain exception, with a local path in its text, to see what the
            // dispatcher lets through.
            throw std::runtime_error("ouverture de /home/camille/.local/share/fr.tarvik.Tarvik/cle: EACCES");
        });
    }
    ~Aiguillage() override { regler_langue_interface(Langue::francais); }

    // Posts one call and waits for its answer.
    std::shared_ptr<RepondeurEnregistreur> appeler(Appel appel) {
        // Replaces whatever responder the call carried, which is why callers pass nullptr. Waiting
        // here means that the handler's messages and counters are settled when the test reads
        // them.
        auto r = std::make_shared<RepondeurEnregistreur>();
        appel.reponse = Reponse(r);
        EXPECT_TRUE(registre.aiguiller_commande_app(std::move(appel), etats, pont, execution));
        EXPECT_TRUE(r->attendre());
        return r;
    }
    std::shared_ptr<RepondeurEnregistreur> appeler(std::string nom, const json& args) {
        return appeler(appel_json(std::move(nom), args, nullptr));
    }

    RegistreCommandes registre;
    Etats etats;
    std::shared_ptr<PontInterface> pont = std::make_shared<test::PontEnregistreur>();
    Execution execution{2};
    // Atomic, so the count can be read from the test whichever thread ran the handler.
    std::atomic<int> appels{0};
};

TEST_F(Aiguillage, OnlyTheExactNameIsHandled) {
    // Near misses of registered names: other case, added blanks, a missing or extra letter, and
    // nothing at all. False means that no handler was found, so the caller may try elsewhere.
    for (const char* nom : {"Sac", "sac ", " sac", "sa", "sacs", "", "statu", "demander_permission_notification"}) {
        auto r = std::make_shared<RepondeurEnregistreur>();
        EXPECT_FALSE(registre.aiguiller_commande_app(appel_json(nom, json::object(), r), etats, pont, execution)) << nom;
    }
    EXPECT_EQ(appels, 0);
    EXPECT_EQ(appeler("sac", {{"membreId", 3}})->json(), (json{{"membre", 3}, {"leger", false}}));
    EXPECT_EQ(appeler("demander_permission_notifications", json::object())->json(), "asynchrone");
    EXPECT_EQ(appeler("catalogue_potager_uk", json::object())->json(), "uk");
    EXPECT_EQ(appeler("catalogue_potager_us", json::object())->json(), "us");
}

TEST_F(Aiguillage, BadArgumentsAreRefusedWithASentenceBeforeTheWorkRuns) {
    struct Cas {
        std::string corps;
        const char* attendu;
    };
    // Null counts as missing. "3" and 1.5 are neither converted nor rounded, and a repeated key is
    // refused instead of letting the last value win. [1] is valid JSON, so it gets past the parser
    // and fails on its shape.
    const Cas cas[] = {
        {R"({})", "Commande sac : argument « membreId » manquant."},
        {R"({"membreId": null})", "Commande sac : argument « membreId » manquant."},
        {R"({"membreId": "3"})", "Commande sac : argument « membreId » invalide (entier attendu)."},
        {R"({"membreId": 1.5})", "Commande sac : argument « membreId » invalide (entier attendu)."},
        {R"({"membreId": 1, "leger": "oui"})", "Commande sac : argument « leger » invalide (booléen attendu)."},
        {R"({"membreId": 1, "membreId": 2})", "Commande sac : arguments illisibles: JSON invalide : clé « membreId » en double"},
        {R"([1])", "Commande sac : les arguments doivent former un objet JSON."},
    };
    for (const Cas& c : cas) {
        auto r = appeler(Appel{"sac", Corps::depuis_json(c.corps), {}, "main", Reponse(nullptr)});
        EXPECT_EQ(r->erreur(), c.attendu) << c.corps;
    }
    EXPECT_EQ(appels, 0);

    // A raw body where JSON arguments are expected.
    auto brut = appeler(appel_octets("sac", {1, 2, 3}, {}, nullptr));
    // A binary body is not parsed as JSON; the sentence names the argument that the handler asked
    // for first.
    EXPECT_EQ(brut->erreur(), "Commande sac : arguments JSON attendus pour « membreId », envoi binaire reçu.");

    // Unsigned 32-bit arguments refuse what does not fit.
    EXPECT_TRUE(appeler("effacer_conversation_radio", {{"avec", -1}})->erreur());
    // 4294967296 is 2 to the power 32, one more than fits. Cut to 32 bits it would become 0 and
    // look like an absent argument; the next value down, 4294967295, is accepted.
    EXPECT_TRUE(appeler("effacer_conversation_radio", {{"avec", 4294967296}})->erreur());
    EXPECT_EQ(appeler("effacer_conversation_radio", {{"avec", 4294967295u}})->json(), 4294967295u);
    EXPECT_EQ(appeler("effacer_conversation_radio", json::object())->json(), 0);
}

// Whatever the body, the refusal is one short line of valid UTF-8 that names
// the place, with none of the library's text and no more than a cut piece of the input.
TEST_F(Aiguillage, UnreadableArgumentsGiveOneShortCleanLine) {
    const std::string long_texte(100000, 'a');
    // The enclosing object is itself one level, so n brackets make n + 1 levels: 127 brackets
    // reach the limit of 128, and 128 go past it. The prefix is 12 bytes long, so the bracket
    // numbered 128 sits at offset 139, the place named in both refusals.
    const auto imbrique = [](std::size_t niveaux) {
        return R"({"article": )" + std::string(niveaux, '[') + std::string(niveaux, ']') + "}";
    };
    struct Cas {
        std::string nom;
        std::string corps;
        const char* attendu;
    };
    // Offsets count bytes from 0: the text {"membreId": takes 13 bytes with its space, so a bad
    // number is reported at 13 and the first byte inside a string at 14. The body with a null byte
    // is given its length, 24, because a string built from the bare literal would stop at that
    // byte. Bad bytes and control characters come back as U+FFFD.
    const Cas cas[] = {
        {"sac", R"({"membreId": 1e400})",
         "Commande sac : arguments illisibles: JSON invalide à l'octet 13 : nombre hors limites (« 1e400 »)"},
        {"sac", "{\"membreId\": \"\xff\xfe\"}",
         "Commande sac : arguments illisibles: JSON invalide à l'octet 14 : texte non UTF-8 (« \uFFFD\uFFFD\"} »)"},
        {"sac", std::string("{\"membreId\": 1}\0{\"x\": 2}", 24),
         "Commande sac : arguments illisibles: JSON invalide à l'octet 15 : octet nul"},
        {"sac", "{\"membreId\": \"" + long_texte + "\n\"}",
         "Commande sac : arguments illisibles: JSON invalide à l'octet 100014 : caractère de contrôle dans un texte "
         "(« \uFFFD\"} »)"},
        {"sac", "{\"" + long_texte + "\": 1, \"" + long_texte + "\": 2}",
         "Commande sac : arguments illisibles: JSON invalide : clé « aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa… » en double"},
        {"sac", "{\"membreId\": 1, \"\\u0000\\n\": true, \"\\u0000\\n\": false}",
         "Commande sac : arguments illisibles: JSON invalide : clé « \uFFFD\uFFFD » en double"},
        {"sac", "{\"membreId\": tru}",
         "Commande sac : arguments illisibles: JSON invalide à l'octet 16 : syntaxe invalide (« } »)"},
        {"sac", "{\"membreId\": ",
         "Commande sac : arguments illisibles: JSON invalide à l'octet 13 : texte incomplet"},
        {"enregistrer_article_sac", imbrique(100000),
         "Commande enregistrer_article_sac : arguments illisibles: JSON invalide à l'octet 139 : "
         "plus de 128 niveaux d'imbrication"},
        {"enregistrer_article_sac", imbrique(128),
         "Commande enregistrer_article_sac : arguments illisibles: JSON invalide à l'octet 139 : "
         "plus de 128 niveaux d'imbrication"},
    };
    for (const Cas& c : cas) {
        // Cut to 60 bytes, as some bodies run to 100000 characters and more.
        SCOPED_TRACE(c.corps.substr(0, 60));
        auto r = appeler(Appel{c.nom, Corps::depuis_json(c.corps), {}, "main", Reponse(nullptr)});
        ASSERT_TRUE(r->erreur());
        const std::string phrase = r->erreur().value_or("");
        EXPECT_EQ(phrase, c.attendu);
        EXPECT_TRUE(est_utf8_valide(phrase));
        // Counted in characters and not in bytes, since accents and U+FFFD take several bytes in
        // UTF-8.
        EXPECT_LE(nombre_caracteres(phrase), 200u);
        EXPECT_EQ(phrase.find('\n'), std::string::npos);
    }
    EXPECT_EQ(appels, 0);
    // The deepest record allowed still reaches the work and survives its copies.
    const auto profond = appeler(Appel{"enregistrer_article_sac", Corps::depuis_json(imbrique(127)), {}, "main", Reponse(nullptr)});
    // 127 opening and 127 closing brackets, printed without spaces, make 254 characters.
    EXPECT_EQ(profond->json(), 254);
    // The same fault is now told in English, at the same offset, with backquotes in place of the
    // French quotation marks.
    regler_langue_interface(Langue::anglais);
    EXPECT_EQ(*appeler(Appel{"sac", Corps::depuis_json(R"({"membreId": 1e400})"), {}, "main", Reponse(nullptr)})->erreur(),
              "Command sac: unreadable arguments: invalid JSON at byte 13: number out of range (`1e400`)");
}

TEST_F(Aiguillage, SentencesFollowTheInterfaceLanguage) {
    EXPECT_EQ(appeler("sac", json::object())->erreur(), "Commande sac : argument « membreId » manquant.");
    // The registry is left as it was: the language is looked up when the sentence is made, not
    // when the handler is registered.
    regler_langue_interface(Langue::anglais);
    EXPECT_EQ(appeler("sac", json::object())->erreur(), "Command sac: missing argument `membreId`.");
}

TEST_F(Aiguillage, InternalFailuresNeverShowTheirTextToThePage) {
    const auto r = appeler("statut", json::object());
    ASSERT_TRUE(r->erreur());
    // The page gets a fixed sentence. The exception's own text, with its path, must not appear in
    // it.
    EXPECT_EQ(*r->erreur(), "Erreur interne : l'opération n'a pas abouti.");
}

TEST_F(Aiguillage, ChannelMessagesAndEventsArriveInOrderBeforeTheAnswer) {
    EXPECT_EQ(appeler("rediger_reactions", {{"auFil", 42}})->json(), "fini");
    // The cast holds because the fixture builds pont as a PontEnregistreur. Reading the lists
    // right after the answer is what shows that the messages came before it.
    auto& enregistre = static_cast<test::PontEnregistreur&>(*pont);
    // An ASSERT, because the loop below indexes up to 99 and would read past the end of a shorter
    // list.
    ASSERT_EQ(enregistre.canaux.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        // 42 is the value passed as auFil, so the argument itself names the channel that the page
        // listens on.
        EXPECT_EQ(enregistre.canaux[i].first, 42u);
        EXPECT_EQ(enregistre.canaux[i].second["apercu"], std::to_string(i));
    }
    ASSERT_EQ(enregistre.evenements.size(), 1u);
    EXPECT_EQ(enregistre.evenements[0].first, "notifications-maj");
    EXPECT_TRUE(appeler("rediger_reactions", json::object())->erreur()) << "the channel is a required argument";
}

TEST_F(Aiguillage, UploadsComeAsRawBytesWithTheirRecordHeader) {
    auto json_refuse = appeler("definir_photo_membre", {{"photo", "base64..."}});
    EXPECT_EQ(json_refuse->erreur(), "La photo doit être envoyée en binaire.");

    // An empty id means that a refusal is expected; an empty entete means that the header is not
    // sent at all.
    struct Cas {
        std::optional<std::string> entete;
        std::optional<std::int64_t> id;
    };
    // One leading sign is allowed, but blanks, trailing letters and a second sign are not. The 20
    // nines exceed the largest 64-bit integer, which has 19 digits, and are refused instead of
    // being clamped. Absent and empty headers get the same sentence.
    const Cas cas[] = {{"12", 12},        {"+7", 7},   {"-3", -3}, {std::nullopt, std::nullopt},
                       {"", std::nullopt}, {"1a", std::nullopt}, {" 1", std::nullopt}, {"+-1", std::nullopt},
                       {"99999999999999999999", std::nullopt}};
    for (const Cas& c : cas) {
        std::vector<std::pair<std::string, std::string>> entetes;
        // Sent as Membre-Id while the handler asks for membre-id, so the lookup must ignore case.
        if (c.entete) entetes.emplace_back("Membre-Id", *c.entete);
        auto r = appeler(appel_octets("definir_photo_membre", {0xFF, 0xD8, 0xFF}, entetes, nullptr));
        if (c.id) EXPECT_EQ(r->json(), (json{{"id", *c.id}, {"octets", 3}})) << *c.entete;
        else EXPECT_EQ(r->erreur(), "Membre de la photo non précisé.") << c.entete.value_or("<absent>");
    }
}

TEST(Enregistrement, RecordFieldsKeepTheirNamesDefaultsAndLists) {
    const Corps corps = Corps::depuis_json(
        R"({"rappel": {"mode": "operations", "titre": "Piles", "intervalle": 2, "inconnu": true, "page": null}})");
    // The command name is given for the sentences; nothing is looked up in the registry here.
    const Arguments args(corps, "enregistrer_rappel_notification");
    const Enregistrement rappel(args, "rappel");
    EXPECT_EQ(rappel.parmi("mode", {"preparation", "operations"}), "operations");
    EXPECT_EQ(rappel.requis<std::string>("titre"), "Piles");
    // The default 1 is not used, because the record holds 2. The next line asks for a field that
    // is absent and does get its default.
    EXPECT_EQ(rappel.ou<std::int64_t>("intervalle", 1), 2);
    EXPECT_EQ(rappel.ou<bool>("actif", true), true);
    // A null field reads as absent, and the unknown field inconnu does not make the record fail.
    EXPECT_EQ(rappel.optionnel<std::string>("page"), std::nullopt);
    try {
        rappel.requis<std::string>("echeance");
        // Reached if requis did not throw.
        FAIL();
    } catch (const Erreur& e) {
        // The sentence goes from the outside in: command, argument, then the field inside the
        // record.
        EXPECT_STREQ(e.what(), "Commande enregistrer_rappel_notification : argument « rappel » invalide, "
                               "champ « echeance » : champ manquant.");
    }
    const Corps hors_liste = Corps::depuis_json(R"({"rappel": {"mode": "vacances"}})");
    const Arguments args2(hors_liste, "enregistrer_rappel_notification");
    EXPECT_THROW(Enregistrement(args2, "rappel").parmi("mode", {"preparation", "operations"}), Erreur);
    // The caller's value is quoted cut short and cleaned, never whole.
    const Corps long_hors_liste =
        Corps::depuis_json(R"({"rappel": {"mode": "vacances\n)" + std::string(100000, 'x') + R"("}})");
    // In the raw literal, \n is a JSON escape of two characters, so the body parses and the value
    // then holds a real line break. It is quoted as U+FFFD, and the long run of x is cut with an
    // ellipsis.
    const Arguments args4(long_hors_liste, "enregistrer_rappel_notification");
    try {
        Enregistrement(args4, "rappel").parmi("mode", {"preparation", "operations"});
        FAIL();
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "Commande enregistrer_rappel_notification : argument « rappel » invalide, champ « mode » : "
                               "valeur « vacances\uFFFDxxxxxxxxxxxxxxxxxxxxx… » hors de : preparation, operations.");
    }
    const Corps pas_objet = Corps::depuis_json(R"({"rappel": [1]})");
    const Arguments args3(pas_objet, "enregistrer_rappel_notification");
    // The shape is checked when the record is built, before a field is asked for.
    EXPECT_THROW(Enregistrement(args3, "rappel"), Erreur);
}

TEST(EnvoiEncadre, SplitsHeaderAndPayloadAndRefusesShortBodies) {
    // The first four bytes give the header's length, lowest byte first: 5, 0, 0, 0 means 5 bytes,
    // "a.gpx", and the remaining two bytes are the payload.
    const Octets corps{5, 0, 0, 0, 'a', '.', 'g', 'p', 'x', '<', '?'};
    const EnvoiEncadre e = lire_envoi_encadre(corps, "envoi du fichier incomplet");
    EXPECT_EQ(e.entete, "a.gpx");
    EXPECT_EQ(std::string(e.charge.begin(), e.charge.end()), "<?");

    // Three ways to be short: three bytes where the length needs four, a length of 6 with 5 bytes
    // behind it, and a length of 4294967295 with one byte. In the last, adding the 4 length bytes
    // in 32 bits would wrap round to 3 and pass for a small size.
    for (const Octets& court : {Octets{1, 0, 0}, Octets{6, 0, 0, 0, 'a', '.', 'g', 'p', 'x'}, Octets{0xFF, 0xFF, 0xFF, 0xFF, 1}}) {
        try {
            lire_envoi_encadre(court, "envoi incomplet");
            // ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining bodies.
            ADD_FAILURE();
        } catch (const Erreur& err) {
            EXPECT_STREQ(err.what(), "envoi incomplet");
        }
    }
    // Four zero bytes are the shortest valid body: an empty header with nothing after it.
    EXPECT_EQ(lire_envoi_encadre(Octets{0, 0, 0, 0}, "x").entete, "");
}

TEST(Registre, NamesAndModesAreCheckedAtRegistration) {
    RegistreCommandes r;
    auto rien = [](const ContexteCommande&) -> Resultat { return nlohmann::json(nullptr); };
    // A name outside the known list throws at registration, so a typing slip shows up at once and
    // not when the page calls.
    EXPECT_THROW(r.enregistrer("enregistrer_membres", Mode::synchrone, rien), Erreur);  // misspelt
    EXPECT_THROW(r.enregistrer("statut", Mode::synchrone, rien), Erreur);              // runs as a task
    r.enregistrer("membres", Mode::synchrone, rien);
    // A second registration throws instead of replacing the first handler.
    EXPECT_THROW(r.enregistrer("membres", Mode::synchrone, rien), Erreur);
    // Counts the known names, not the handlers registered in r, which holds one. Adding or
    // removing a command name means changing this number.
    EXPECT_EQ(nombre_de_commandes(), 340u);
}

TEST(Langue, OnlyFrInAnyCaseIsFrench) {
    struct Cas {
        const char* texte;
        Langue langue;
    };
    // Blanks around the text are dropped and case is ignored, then the whole text must be fr.
    // "fr-FR" and "fra" merely begin with it and give English, as do empty text and other
    // languages.
    const Cas cas[] = {{"fr", Langue::francais}, {" FR\n", Langue::francais}, {"Fr", Langue::francais},
                       {"fr-FR", Langue::anglais}, {"fra", Langue::anglais},   {"", Langue::anglais},
                       {"en", Langue::anglais}, {" fr ", Langue::francais}, {"FR", Langue::francais},
                       {"de", Langue::anglais}};
    for (const Cas& c : cas) EXPECT_EQ(langue_depuis_texte(c.texte), c.langue) << c.texte;
}

}  // namespace
}  // namespace tarvik::app
