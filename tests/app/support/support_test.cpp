#include "app/support/support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/fichiers.h"
#include "tests/app/commandes_kit.h"
#include "tests/app/service_web_factice.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using namespace std::chrono_literals;
using ojson = nlohmann::ordered_json;

using test::ReponseFactice;
using test::ServiceInjoignable;
using test::ServiceWebFactice;

std::vector<std::string> corps_recus(ServiceWebFactice& service) {
    std::vector<std::string> liste;
    for (const auto& r : service.recus()) liste.push_back(r.corps);
    return liste;
}

// The objets of the messages received, in order.
std::vector<std::string> objets_recus(ServiceWebFactice& service) {
    std::vector<std::string> liste;
    for (const auto& c : corps_recus(service)) liste.push_back(nlohmann::json::parse(c)["objet"]);
    return liste;
}

Demande demande(std::string objet = "Question", std::string message = "Bonjour, une question.") {
    Demande d;
    d.motif = "contact";
    d.objet = std::move(objet);
    d.message = std::move(message);
    return d;
}

Message message(std::string id, std::optional<std::string> refus = std::nullopt) {
    Message m;
    m.id = id;
    m.ecrit_le = 1700000000;
    m.motif = "bug";
    m.objet = "objet " + id;
    m.message = "message " + id;
    m.refus = std::move(refus);
    return m;
}

std::vector<std::string> ids(const std::vector<Message>& file) {
    std::vector<std::string> liste;
    for (const auto& m : file) liste.push_back(m.id);
    return liste;
}

ino_t inode(const fs::path& p) {
    struct stat info {};
    return ::stat(p.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::string repete(const std::string& motif, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += motif;
    return s;
}

const tarvik::test::HorlogeFixe horloge{1700000000123};

TEST(ValiderDemandeSupport, ChecksComeInOrderWithCharacterCounts) {
    struct Cas {
        const char* nom;
        Demande d;
        std::optional<std::string> erreur;  // none: accepted
    };
    auto avec_email = [](std::string email) {
        Demande d = demande();
        d.email = std::move(email);
        return d;
    };
    const std::string local(190, 'a');
    const Cas cas[] = {
        {"10 characters after trimming", demande("o", "  0123456789 \u00a0"), std::nullopt},
        {"9 characters padded with spaces", demande("o", "   012345678   "),
         "Le message doit faire au moins 10 caractères."},
        {"5000 characters", demande("o", std::string(5000, 'x')), std::nullopt},
        {"5001 characters", demande("o", std::string(5001, 'x')), "Le message dépasse 5000 caractères."},
        {"subject of spaces", demande(" \t ", "assez long message"), "Indiquez un objet."},
        {"120 accented characters", demande(repete("é", 120)), std::nullopt},
        {"121 characters", demande(repete("é", 121)), "L'objet dépasse 120 caractères."},
        {"message checked before subject", demande("", "abc"), "Le message doit faire au moins 10 caractères."},
        {"address of spaces", avec_email("   "), std::nullopt},
        {"address beginning with @", avec_email("@exemple.fr"), "L'adresse e-mail n'est pas valide."},
        {"no dot after the @", avec_email("camille.d@exemple"), "L'adresse e-mail n'est pas valide."},
        {"space inside", avec_email("camille d@exemple.fr"), "L'adresse e-mail n'est pas valide."},
        {"second @ after the first", avec_email("camille@x@exemple.fr"), std::nullopt},
        {"200 characters", avec_email(local + "@exemple.f"), std::nullopt},
        {"201 characters", avec_email(local + "@exemple.fr"), "L'adresse e-mail n'est pas valide."},
    };
    for (const Cas& c : cas) {
        try {
            valider_demande_support(c.d, horloge);
            EXPECT_FALSE(c.erreur) << c.nom;
        } catch (const Erreur& e) {
            EXPECT_EQ(std::optional<std::string>(e.what()), c.erreur) << c.nom;
        }
    }
}

TEST(ValiderDemandeSupport, BuildsTheMessageFromTrimmedFields) {
    Demande d = demande("  Panne  ", "\n Le poste ne démarre plus. ");
    d.motif = "bug";
    d.email = "  camille@exemple.fr ";
    d.joindre_appareil = true;
    d.langue = "en-GB";
    const Message m = valider_demande_support(d, horloge);
    EXPECT_EQ(m.id.size(), 16u);
    EXPECT_EQ(m.id.find_first_not_of("0123456789abcdef"), std::string::npos) << m.id;
    EXPECT_NE(valider_demande_support(d, horloge).id, m.id);
    EXPECT_EQ(m.ecrit_le, 1700000000u);
    EXPECT_EQ(m.motif, "bug");
    EXPECT_EQ(m.objet, "Panne");
    EXPECT_EQ(m.message, "Le poste ne démarre plus.");
    EXPECT_EQ(m.email, "camille@exemple.fr");
    EXPECT_EQ(m.version, "0.1.63");
    EXPECT_EQ(m.systeme, "linux x86_64");
    EXPECT_EQ(m.langue, "en-GB");
    EXPECT_FALSE(m.refus);

    d.joindre_appareil = false;
    d.email = " ";
    for (const char* langue : {"fr-FR", "EN", ""}) {
        d.langue = langue;
        const Message sans = valider_demande_support(d, horloge);
        EXPECT_FALSE(sans.langue) << langue;
        EXPECT_FALSE(sans.version);
        EXPECT_FALSE(sans.systeme);
        EXPECT_FALSE(sans.email);
    }
    EXPECT_EQ(valider_demande_support(d, tarvik::test::HorlogeFixe(-5000)).ecrit_le, 0u);
}

class FileSupport : public ::testing::Test {
protected:
    tarvik::test::DossierTemporaire dossier;
    fs::path chemin = dossier / "support-attente.json";
};

TEST_F(FileSupport, WritesEveryKeyCompactAndReadsItBack) {
    Message complet = message("00000000000000aa");
    complet.email = "a@b.c";
    complet.langue = "fr";
    const std::vector<Message> file{complet, message("00000000000000bb", "trop long")};
    ecrire_messages_support(chemin, file);
    EXPECT_EQ(lire_messages_support(chemin), file);
    const std::string texte = tarvik::test::lire_texte(chemin);
    EXPECT_EQ(texte.rfind(R"([{"id":"00000000000000aa","ecrit_le":1700000000,"motif":"bug","objet":"objet )"
                          R"(00000000000000aa","message":"message 00000000000000aa","email":"a@b.c","version":null,)"
                          R"("systeme":null,"langue":"fr","refus":null},)",
                          0),
              0u)
        << texte;
    struct stat info {};
    ASSERT_EQ(::stat(chemin.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(liste_attente_support(chemin).dump(),
              R"([{"id":"00000000000000aa","ecrit_le":1700000000,"motif":"bug","objet":"objet 00000000000000aa",)"
              R"("refus":null},{"id":"00000000000000bb","ecrit_le":1700000000,"motif":"bug",)"
              R"("objet":"objet 00000000000000bb","refus":"trop long"}])");

    // Missing optional keys read as null; an emptied queue leaves no file.
    dossier.ecrire("support-attente.json", R"([{"id":"1","ecrit_le":2,"motif":"contenu","objet":"o","message":"m"}])");
    EXPECT_FALSE(lire_messages_support(chemin).at(0).email);
    ecrire_messages_support(chemin, {});
    EXPECT_FALSE(fs::exists(chemin));
    EXPECT_TRUE(lire_messages_support(chemin).empty());
    EXPECT_NO_THROW(ecrire_messages_support(chemin, {}));
}

TEST_F(FileSupport, ADamagedQueueIsRefusedAndListsAsEmpty) {
    const std::pair<const char*, const char*> cas[] = {
        {"[{\"id\":", "Messages en attente illisibles : JSON invalide à l'octet 7 : texte incomplet."},
        {"[{\"id\":\"1\"} x", "Messages en attente illisibles : JSON invalide à l'octet 12 : syntaxe invalide (« x »)."},
        {"{}", "Messages en attente illisibles : la file n'est pas une liste."},
        {R"([{"id":"1","ecrit_le":2,"motif":"question","objet":"o","message":"m"}])",
         "Messages en attente illisibles : message 1, motif inconnu « question »."},
        {R"([{"id":"1","ecrit_le":-2,"motif":"bug","objet":"o","message":"m"}])",
         "Messages en attente illisibles : message 1, « ecrit_le »"},
        {R"([{"id":"1","ecrit_le":2,"motif":"bug","message":"m"}])",
         "Messages en attente illisibles : message 1, « objet »"},
        {"\xff\xfe", "Messages en attente illisibles."},
    };
    for (const auto& [contenu, debut] : cas) {
        dossier.ecrire("support-attente.json", contenu);
        try {
            lire_messages_support(chemin);
            ADD_FAILURE() << contenu;
        } catch (const Erreur& e) {
            EXPECT_EQ(std::string(e.what()).rfind(debut, 0), 0u) << e.what();
        }
        EXPECT_EQ(liste_attente_support(chemin), ojson::array()) << contenu;
    }
}

TEST_F(FileSupport, AProtectedFolderEncryptsTheQueueAndALockedOneRefusesIt) {
    Cle32 cle;
    chiffrement::octets_aleatoires(cle.octets());
    chiffrement::enregistrer_dossier_protege(dossier.chemin(), &cle);
    ecrire_messages_support(chemin, {message("00000000000000aa")});
    const Octets brut = lire_fichier(chemin);
    EXPECT_TRUE(est_contenu_chiffre(brut));
    EXPECT_EQ(ids(lire_messages_support(chemin)), std::vector<std::string>{"00000000000000aa"});

    chiffrement::enregistrer_dossier_protege(dossier.chemin(), nullptr);
    for (auto essai : {+[](const fs::path& p) { lire_messages_support(p); },
                       +[](const fs::path& p) { ecrire_messages_support(p, {message("1")}); }}) {
        try {
            essai(chemin);
            ADD_FAILURE();
        } catch (const Erreur& e) {
            EXPECT_STREQ(e.what(), "Données personnelles verrouillées : déverrouillez Tarvik.");
        }
    }
    EXPECT_EQ(lire_fichier(chemin), brut);
    EXPECT_EQ(liste_attente_support(chemin), ojson::array());
}

TEST_F(FileSupport, APassWalksTheQueueAndStopsAtTheFirstMessageThatCannotGo) {
    const auto a = message("000000000000000a", "déjà refusé");
    const auto b = message("000000000000000b");
    const auto c = message("000000000000000c");
    struct Cas {
        const char* nom;
        std::vector<Message> file;
        std::vector<ReponseFactice> reponses;
        std::vector<std::string> postes;  // objets received, in order
        std::uint64_t partis;
        std::vector<Message> apres;
    };
    Message b_refuse = b;
    b_refuse.refus = "objet vide";
    Message c_refuse = c;
    c_refuse.refus = "le serveur a refusé le message";
    const Cas cas[] = {
        {"500 keeps everything in order", {a, b, c}, {{500, R"({"erreur":"panne"})"}}, {b.objet}, 0, {a, b, c}},
        {"400 marks it and the walk goes on", {b, c}, {{400, R"({"erreur":"objet vide"})"}, {200, ""}},
         {b.objet, c.objet}, 1, {b_refuse}},
        {"404 without JSON gets the fixed reason", {c}, {{404, "<html>non</html>", "text/html"}}, {c.objet}, 0,
         {c_refuse}},
        {"408 and 429 are for later", {b, c}, {{200, ""}, {429, ""}}, {b.objet, c.objet}, 1, {c}},
        {"everything delivered", {b, c}, {}, {b.objet, c.objet}, 2, {}},
    };
    for (const Cas& k : cas) {
        ServiceWebFactice service;
        for (const ReponseFactice& r : k.reponses) service.repondre({r});
        ecrire_messages_support(chemin, k.file);
        int sondes = 0;
        EXPECT_EQ(transmettre_messages_support(chemin, [&] { return ++sondes, true; }), k.partis) << k.nom;
        EXPECT_EQ(sondes, 1) << k.nom;
        EXPECT_EQ(objets_recus(service), k.postes) << k.nom;
        EXPECT_EQ(lire_messages_support(chemin), k.apres) << k.nom;
        EXPECT_EQ(fs::exists(chemin), !k.apres.empty()) << k.nom;
    }
}

TEST_F(FileSupport, APassWithNothingWaitingNeitherProbesNorWrites) {
    ServiceWebFactice service;
    int sondes = 0;
    auto sonde = [&] { return ++sondes, true; };
    EXPECT_EQ(transmettre_messages_support(chemin, sonde), 0u);
    EXPECT_FALSE(fs::exists(chemin));

    ecrire_messages_support(chemin, {message("1", "non"), message("2", "non")});
    const ino_t avant = inode(chemin);
    EXPECT_EQ(transmettre_messages_support(chemin, sonde), 0u);
    EXPECT_EQ(inode(chemin), avant) << "rewritten";
    EXPECT_EQ(sondes, 0);

    // Offline: no post and no write either.
    ecrire_messages_support(chemin, {message("3")});
    const ino_t hors_ligne = inode(chemin);
    EXPECT_EQ(transmettre_messages_support(chemin, [&] { return ++sondes, false; }), 0u);
    EXPECT_EQ(sondes, 1);
    EXPECT_EQ(inode(chemin), hors_ligne);
    EXPECT_TRUE(service.recus().empty());
}

class CommandesSupport : public ::testing::Test {
protected:
    void SetUp() override { banc.etats.enregistrer(etat); }
    test::Reponse envoyer(const std::string& objet = "Question") {
        return banc.appeler("envoyer_support", {{"demande",
                                                 {{"motif", "fonctionnalite"},
                                                  {"objet", objet},
                                                  {"message", "Pouvez-vous ajouter ceci ?"},
                                                  {"email", nullptr},
                                                  {"joindre_appareil", false},
                                                  {"langue", "fr"}}}});
    }
    std::vector<Message> file() { return lire_messages_support(etat->chemin); }

    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<EtatSupport> etat = std::make_shared<EtatSupport>(dossier / "support-attente.json");
    test::BancCommandes banc;
};

TEST_F(CommandesSupport, OfflineRequestsWaitUpToFiftyAndARemovalMakesRoom) {
    ServiceInjoignable hors_ligne;
    EXPECT_EQ(banc.appeler("connexion_support").texte, R"({"wifi":null,"internet":false})");
    auto r = envoyer("Premier");
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    ASSERT_EQ(file().size(), 1u);
    const Message m = file()[0];
    EXPECT_EQ(r.texte, R"({"envoye":false,"partis":0,"attente":[{"id":")" + m.id +
                           R"(","ecrit_le":)" + std::to_string(m.ecrit_le) +
                           R"(,"motif":"fonctionnalite","objet":"Premier","refus":null}]})");
    EXPECT_EQ(banc.appeler("support_en_attente").resultat, (*r.resultat)["attente"]);
    EXPECT_EQ(m.langue, "fr");
    EXPECT_FALSE(m.version);

    std::vector<Message> pleine;
    for (int i = 0; i < 50; ++i) pleine.push_back(message(std::to_string(i), "refusé"));
    ecrire_messages_support(etat->chemin, pleine);
    EXPECT_EQ(envoyer().erreur, "50 messages attendent déjà la connexion : envoyez-les avant d'en écrire d'autres.");
    auto reste = banc.appeler("retirer_support", {{"id", "7"}});
    ASSERT_TRUE(reste.resultat);
    EXPECT_EQ(reste.resultat->size(), 49u);
    EXPECT_TRUE(envoyer().resultat);
    EXPECT_EQ(file().size(), 50u);

    // No match rewrites the same list.
    const ino_t avant = inode(etat->chemin);
    EXPECT_EQ(banc.appeler("retirer_support", {{"id", "inconnu"}}).resultat->size(), 50u);
    EXPECT_NE(inode(etat->chemin), avant);
    EXPECT_EQ(file().size(), 50u);

    // A damaged queue stops queueing and removal, and is never replaced.
    dossier.ecrire("support-attente.json", "[");
    EXPECT_EQ(envoyer().erreur.value_or("").rfind("Messages en attente illisibles : ", 0), 0u);
    EXPECT_EQ(banc.appeler("retirer_support", {{"id", "7"}}).erreur.value_or("").rfind("Messages en attente", 0), 0u);
    EXPECT_EQ(banc.appeler("support_en_attente").texte, "[]");
    EXPECT_EQ(tarvik::test::lire_texte(etat->chemin), "[");
}

TEST_F(CommandesSupport, OnlineOutcomesOfTheNewRequest) {
    ServiceWebFactice service;
    EXPECT_EQ(banc.appeler("connexion_support").texte, R"({"wifi":null,"internet":true})");
    ecrire_messages_support(etat->chemin, {message("a", "refusé")});
    const auto avant = file();
    struct Cas {
        ReponseFactice reponse;
        std::optional<std::string> erreur;
        std::size_t file_apres;
    };
    const Cas cas[] = {
        {{404, R"({"erreur":"Adresse inconnue"})"}, "Message non transmis : Adresse inconnue.", 1},
        {{404, "<p>introuvable</p>", "text/html"}, "Message non transmis : le serveur a refusé le message.", 1},
        {{422, R"({"erreur":42})"}, "Message non transmis : le serveur a refusé le message.", 1},
        {{503, R"({"erreur":"maintenance"})"}, std::nullopt, 2},
        {{429, ""}, std::nullopt, 3},
    };
    for (const Cas& c : cas) {
        service.repondre({c.reponse});
        auto r = envoyer();
        EXPECT_EQ(r.erreur, c.erreur) << c.reponse.statut;
        if (!c.erreur) {
            EXPECT_EQ((*r.resultat)["envoye"], false);
        }
        EXPECT_EQ(file().size(), c.file_apres) << c.reponse.statut;
    }
    EXPECT_EQ(file()[0], avant[0]);
    // The body posted: the message as compact JSON, nulls included.
    const auto corps = corps_recus(service);
    ASSERT_EQ(corps.size(), 5u);
    const Message envoye = file()[1];
    EXPECT_EQ(corps[3], message_en_json(envoye).dump());
    EXPECT_EQ(service.recus()[0].type, "application/json");

    // Delivered: the two waiting messages follow, oldest first, the refused one stays.
    auto r = envoyer("Dernier");
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    EXPECT_EQ((*r.resultat)["envoye"], true);
    EXPECT_EQ((*r.resultat)["partis"], 2);
    EXPECT_EQ((*r.resultat)["attente"], nlohmann::json(liste_attente_support(etat->chemin)));
    EXPECT_EQ(ids(file()), std::vector<std::string>{"a"});
    const auto objets = objets_recus(service);
    EXPECT_EQ(std::vector<std::string>(objets.end() - 3, objets.end()),
              (std::vector<std::string>{"Dernier", "Question", "Question"}));
}

TEST_F(CommandesSupport, SendingNowDeliversTheQueueAndReportsItsFailures) {
    {
        ServiceInjoignable hors_ligne;
        EXPECT_EQ(banc.appeler("transmettre_support").texte, R"({"envoye":false,"partis":0,"attente":[]})");
        ecrire_messages_support(etat->chemin, {message("b"), message("c")});
        EXPECT_EQ((*banc.appeler("transmettre_support").resultat)["attente"].size(), 2u);
    }
    ServiceWebFactice service;
    EXPECT_EQ(banc.appeler("transmettre_support").texte, R"({"envoye":false,"partis":2,"attente":[]})");
    EXPECT_FALSE(fs::exists(etat->chemin));
    EXPECT_EQ(banc.appeler("support_en_attente").texte, "[]");

    dossier.ecrire("support-attente.json", "[1]");
    EXPECT_EQ(banc.appeler("transmettre_support").erreur, "Messages en attente illisibles : message 1 n'est pas un objet.");
    auto mauvais = banc.appeler("envoyer_support", {{"demande",
                                                     {{"motif", "question"},
                                                      {"objet", "o"},
                                                      {"message", "assez long message"},
                                                      {"joindre_appareil", false}}}});
    EXPECT_NE(mauvais.erreur.value_or("").find("motif"), std::string::npos);
    EXPECT_EQ(service.recus().size(), 2u) << "a refused argument posts nothing";
}

TEST_F(CommandesSupport, TheThreadWaitsThenSendsAndAnnouncesOnlyWhatLeft) {
    ServiceWebFactice service;
    service.repondre({{200, ""}, {500, ""}});
    ecrire_messages_support(etat->chemin, {message("b")});
    auto pont = std::make_shared<test::PontEnregistreur>();
    std::vector<std::chrono::milliseconds> attentes;
    struct Fin {};
    DelaisSupport delais;
    delais.attendre = [&](std::chrono::milliseconds d) {
        attentes.push_back(d);
        if (attentes.size() == 2) ecrire_messages_support(etat->chemin, {message("c")});
        if (attentes.size() == 3) throw Fin{};
    };
    EXPECT_THROW(boucle_support(pont, etat, delais), Fin);
    EXPECT_EQ(attentes, (std::vector<std::chrono::milliseconds>{30s, 300s, 300s}));
    // The first pass delivered b, the second kept c: one event.
    ASSERT_EQ(pont->textes_evenements.size(), 1u);
    EXPECT_EQ(pont->evenements[0].first, "support-maj");
    EXPECT_EQ(pont->textes_evenements[0], "null");
    EXPECT_EQ(ids(file()), std::vector<std::string>{"c"});
}

}  // namespace
}  // namespace tarvik::app
