// The transfer frames, blocks and file fingerprint over bytes in memory:
// wire forms written by hand from the frame layout, debug forms, refusals,
// and the block reader's bounds.
#include "radio/reseau/transfert.h"

#include "tests/kit/kit.h"
#include "tests/radio/octets_essai.h"
#include "tests/radio/reseau/foyer_essai.h"
#include "tests/radio/reseau/transfert_essai.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <random>

namespace tarvik::radio::reseau {
namespace {

using namespace essai;
using radio::essai::chaine;
using radio::essai::u32;
using radio::essai::varint;
using radio::essai::operator+;

// Catches ErreurBloc as well, since the block tests compare its text through this helper; a call
// that succeeds gives a marker that no test expects.
std::string echec(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.what();
    }
    return "(no failure)";
}

const Offre carte{"p1", GenreOffre::pack, "Carte \"IGN\"", "2", 5, "ab", 0xFFFFFFFF, 17};
// The wire order written by hand: id, kind byte, name, version, size as a varint, fingerprint,
// then pour as four fixed bytes and le_ms as a varint. Taking these bytes from the encoder would
// let a wrong order go unseen.
const Octets carte_octets = chaine("p1") + Octets{1} + chaine("Carte \"IGN\"") + chaine("2") + varint(5) + chaine("ab") +
                            u32(0xFFFFFFFF) + varint(17);

TEST(TramesTransfert, EachKindHasItsWireAndDebugForms) {
    // 300 gives a two-byte varint: its low seven bits, 44, with the continuation bit make 0xAC,
    // and 300 >> 7 makes 0x02. In the second offer, the run 2, 0, 0, 0, 0 is the kind, empty name,
    // empty version, size 0 and empty fingerprint.
    const struct {
        TrameTransfert trame;
        Octets octets;
        const char* debug;
    } cas[] = {
        {trame::Catalogue{}, {1}, "Catalogue"},
        {trame::Lire{"o", "a.txt", 300}, Octets{2} + chaine("o") + chaine("a.txt") + Octets{0xAC, 0x02},
         R"(Lire {offre: "o", chemin: "a.txt", decalage: 300})"},
        {trame::Offres{}, {3, 0}, "Offres([])"},
        {trame::Offres{{carte, {"f", GenreOffre::fichier, "", "", 0, "", 7, 0}}},
         Octets{3, 2} + carte_octets + chaine("f") + Octets{2, 0, 0, 0, 0} + u32(7) + Octets{0},
         R"(Offres([Offre {id: "p1", genre: Pack, nom: "Carte \"IGN\"", version: "2", octets: 5, sha256: "ab", pour: 4294967295, le_ms: 17}, )"
         R"(Offre {id: "f", genre: Fichier, nom: "", version: "", octets: 0, sha256: "", pour: 7, le_ms: 0}]))"},
        {trame::Debut{1ULL << 40}, Octets{4} + varint(1ULL << 40), "Debut {taille: 1099511627776}"},
        {trame::Donnees{{1, 2, 255}}, {5, 3, 1, 2, 255}, "Donnees([1, 2, 255])"},
        {trame::Donnees{}, {5, 0}, "Donnees([])"},
        {trame::Fin{}, {6}, "Fin"},
        {trame::Erreur{"dit \"non\"\n"}, Octets{7} + chaine("dit \"non\"\n"), R"(Erreur("dit \"non\"\n"))"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(encoder_trame_transfert(c.trame), c.octets) << c.debug;
        EXPECT_EQ(decoder_trame_transfert(c.octets), c.trame) << c.debug;
        // Bytes after the last field are ignored.
        EXPECT_EQ(decoder_trame_transfert(c.octets + Octets{9, 9}), c.trame) << c.debug;
        EXPECT_EQ(forme_debug(c.trame), c.debug);
        if (const auto* d = std::get_if<trame::Donnees>(&c.trame)) {
            // trame_donnees takes the bytes alone, without a frame object, and must give exactly
            // what the general encoder gives.
            EXPECT_EQ(trame_donnees(d->octets), c.octets);
        }
    }
}

TEST(TramesTransfert, TheDebugFormOfALongFrameStopsAfterItsFirstItems) {
    Octets seize(16);
    for (std::size_t i = 0; i < seize.size(); ++i) seize[i] = static_cast<std::uint8_t>(i + 1);
    const std::string debut = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16";
    // Sixteen bytes print in full. Beyond that, the first sixteen are followed by the total, which
    // includes those shown: 17, not 1.
    EXPECT_EQ(forme_debug(trame::Donnees{seize}), "Donnees([" + debut + "])");
    Octets morceau = seize;
    morceau.resize(65'536, 0);
    EXPECT_EQ(forme_debug(trame::Donnees{morceau}), "Donnees([" + debut + ", … 65 536 octets])");
    Octets dix_sept = seize;
    dix_sept.push_back(0);
    EXPECT_EQ(forme_debug(trame::Donnees{dix_sept}), "Donnees([" + debut + ", … 17 octets])");

    const std::string une = forme_debug(trame::Offres{{carte}});
    // Strips "Offres([" (8 characters) and the closing "])" (2), hence size - 10, to leave the
    // text of one offer.
    const std::string offre = une.substr(8, une.size() - 10);
    std::vector<Offre> offres(4, carte);
    EXPECT_EQ(forme_debug(trame::Offres{offres}), "Offres([" + offre + ", " + offre + ", " + offre + ", " + offre + "])");
    offres.resize(1234, carte);
    EXPECT_EQ(forme_debug(trame::Offres{offres}),
              "Offres([" + offre + ", " + offre + ", " + offre + ", " + offre + ", … 1 234 offres])");
}

TEST(TramesTransfert, RefusalsNameTheFault) {
    // The two oversized counts have no offers behind them, yet the message names the count and not
    // a cut frame: the count is judged before the offers are read. By contrast, a count of 2 with
    // one offer present, or 4 data bytes announced with 3 there, is a cut message.
    const struct {
        Octets octets;
        const char* message;
    } cas[] = {
        {{}, "message tronqué"},
        {{8}, "trame de transfert inconnue : 8"},
        {{0}, "trame de transfert inconnue : 0"},
        {Octets{3} + varint(4097), "catalogue de 4097 offres refusé"},
        {Octets{3} + varint(1ULL << 40), "catalogue de 1099511627776 offres refusé"},
        {Octets{3, 1} + chaine("x") + Octets{3}, "genre d'offre inconnu : 3"},
        {Octets{3, 1} + chaine("x") + Octets{0}, "genre d'offre inconnu : 0"},
        {Octets{3, 2} + carte_octets, "message tronqué"},
        {{5, 4, 1, 2, 3}, "message tronqué"},
        {{5, 0x80}, "varint tronqué"},
        {{4}, "message tronqué"},
        {Octets{2} + chaine("o"), "message tronqué"},
        {Octets{7, 1, 0xFF}, "texte UTF-8 invalide à l'octet 0"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(echec([&] { decoder_trame_transfert(c.octets); }), c.message) << forme_debug(trame::Donnees{c.octets});
}

TEST(TramesTransfert, ACatalogueHoldsAtMost4096Offers) {
    trame::Offres offres;
    for (int i = 0; i < 4097; ++i) offres.offres.push_back({std::to_string(i), GenreOffre::fichier, "", "", 0, "", 0, 0});
    EXPECT_EQ(echec([&] { decoder_trame_transfert(encoder_trame_transfert(offres)); }), "catalogue de 4097 offres refusé");
    offres.offres.pop_back();
    EXPECT_EQ(decoder_trame_transfert(encoder_trame_transfert(offres)), TrameTransfert(offres));
}

// Counts what the reader took from the stream; throws a system error once
// its bytes run out when asked to.
class FluxCompte : public FluxOctets {
public:
    explicit FluxCompte(Octets entree, bool coupure = false) : memoire_(std::move(entree)), coupure_(coupure) {}
    std::size_t lire(std::span<std::uint8_t> tampon) override {
        const std::size_t n = memoire_.lire(tampon);
        // Thrown once the available bytes have been handed out and before the total changes, so
        // {0} with coupure counts 1 and then fails as a reset connection.
        if (n == 0 && coupure_) throw erreur_systeme(ECONNRESET);
        lus += n;
        return n;
    }
    void ecrire(std::span<const std::uint8_t>) override {}
    std::size_t lus = 0;

private:
    FluxMemoire memoire_;
    bool coupure_;
};

// Both directions share one key, so blocks sealed with cle open here, the first of them under
// counter 1.
SessionChiffree session_compte(const Cle32& cle, Octets entree, bool coupure = false) {
    SessionChiffree s;
    s.cle_envoi = s.cle_reception = cle;
    s.flux = std::make_unique<FluxCompte>(std::move(entree), coupure);
    return s;
}

ErreurBloc::Genre genre_echec(SessionChiffree& s) {
    try {
        lire_bloc_chiffre(s);
    } catch (const ErreurBloc& e) {
        return e.genre();
    }
    ADD_FAILURE() << "the block was read";
    // Reached when no exception came. The failure is already recorded, so this value cannot make
    // the test pass, even where systeme is expected.
    return ErreurBloc::Genre::systeme;
}

TEST(BlocsTransfert, BlocksGoThroughUnderCountersFromOne) {
    const Cle32 cle = cle_de(5);
    SessionChiffree ecrivain = session_memoire(cle, cle);
    // 66,544 bytes and the 16-byte tag make 66,560, the largest sealed length: the next test sees
    // 66,561 refused.
    const Octets grand(66'544, 0x42);
    for (const Octets& clair : {Octets{6}, Octets{}, grand}) ecrire_bloc_chiffre(ecrivain, clair);
    EXPECT_EQ(Octets(ecrits(ecrivain).begin(), ecrits(ecrivain).begin() + 21), scelle(cle, 1, {6}));

    SessionChiffree lecteur = session_memoire(cle, cle, ecrits(ecrivain));
    EXPECT_EQ(lire_bloc_chiffre(lecteur), Octets{6});
    // An empty block is valid at this level and takes a counter like the others; it is the 4
    // length bytes and the tag alone.
    EXPECT_EQ(lire_bloc_chiffre(lecteur), Octets{});
    EXPECT_EQ(lire_bloc_chiffre(lecteur), grand);
    EXPECT_EQ(lecteur.compteur_reception, 3u);
    EXPECT_EQ(echec([&] { lire_bloc_chiffre(lecteur); }), "connexion fermée par l'autre terminal");

    // An Erreur frame is a failure with the peer's text.
    SessionChiffree recu = session_memoire(cle, cle, scelle(cle, 1, encoder_trame_transfert(trame::Erreur{"non"})) +
                                                         scelle(cle, 2, {6}));
    EXPECT_EQ(echec([&] { recevoir_trame_transfert(recu); }), "non");
    EXPECT_EQ(recevoir_trame_transfert(recu), TrameTransfert(trame::Fin{}));
}

TEST(BlocsTransfert, TheReaderRefusesBeforeReadingOn) {
    const Cle32 cle = cle_de(5);
    const Octets longueur_15 = Octets{0, 0, 0, 15} + Octets(15, 0);
    // 0, 1, 4, 1 is 65,536 + 1,024 + 1. The 100 bytes behind it show that the reader stops at the
    // length instead of taking what is there.
    const Octets longueur_66561 = Octets{0, 1, 4, 1} + Octets(100, 0);
    Octets altere = scelle(cle, 1, {6, 7});
    altere[5] ^= 1;
    Octets etiquette = scelle(cle, 1, {6, 7});
    etiquette.back() ^= 0x80;
    // lus is what the reader had taken when it failed: 4 when the length alone condemns the block,
    // 22 (4 + 2 + 16) or 21 when the whole block was needed to check its tag, and whatever was
    // present when the stream stopped early. An ended stream gives fermee, a system error systeme.
    const struct {
        const char* cas;
        Octets octets;
        bool coupure;
        ErreurBloc::Genre genre;
        std::size_t lus;
    } cas[] = {
        {"length 15", longueur_15, false, ErreurBloc::Genre::alteree, 4},
        {"length 66,561", longueur_66561, false, ErreurBloc::Genre::alteree, 4},
        {"ciphertext bit", altere, false, ErreurBloc::Genre::alteree, altere.size()},
        {"tag bit", etiquette, false, ErreurBloc::Genre::alteree, etiquette.size()},
        {"another counter", scelle(cle, 2, {6}), false, ErreurBloc::Genre::alteree, 21},
        {"another key", scelle(cle_de(6), 1, {6}), false, ErreurBloc::Genre::alteree, 21},
        {"two length bytes", {0, 0}, false, ErreurBloc::Genre::fermee, 2},
        {"cut in the body", Octets{0, 0, 0, 20, 1}, false, ErreurBloc::Genre::fermee, 5},
        {"reset", {0}, true, ErreurBloc::Genre::systeme, 1},
    };
    for (const auto& c : cas) {
        SessionChiffree s = session_compte(cle, c.octets, c.coupure);
        EXPECT_EQ(genre_echec(s), c.genre) << c.cas;
        // The cast holds because session_compte puts a FluxCompte in flux.
        EXPECT_EQ(static_cast<FluxCompte&>(*s.flux).lus, c.lus) << c.cas;
    }
    SessionChiffree s = session_compte(cle, longueur_66561);
    EXPECT_EQ(echec([&] { lire_bloc_chiffre(s); }), "bloc altéré ou chiffré avec une autre clé : connexion coupée");
    SessionChiffree r = session_compte(cle, {0}, true);
    EXPECT_EQ(echec([&] { lire_bloc_chiffre(r); }), std::strerror(ECONNRESET));
}

TEST(BlocsTransfert, KeysDependOnBothHellosAndTheDirection) {
    const Octets cle = cle_groupe_essai();
    const IdentifiantGroupe groupe = identifiant_groupe_wifi(cle);
    const BonjourTransfert a = ecrire_bonjour_transfert(groupe, octets_aleatoires(), 1);
    const BonjourTransfert b = ecrire_bonjour_transfert(groupe, octets_aleatoires(), 0x01020304);
    EXPECT_EQ(Octets(a.begin(), a.begin() + 4), (Octets{'Z', 'Q', 'T', 1}));
    // The last four bytes of the hello hold the node number, low byte first.
    EXPECT_EQ(Octets(b.begin() + 44, b.end()), (Octets{4, 3, 2, 1}));
    EXPECT_EQ(noeud_du_bonjour(b), 0x01020304u);
    const ClesTransfert ab = deriver_cle_transfert(cle, a, b);
    const ClesTransfert ba = deriver_cle_transfert(cle, b, a);
    EXPECT_FALSE(ab.demandeur == ab.serveur);
    // Swapping the two hellos gives other keys, so both ends must pass them in the same order.
    EXPECT_FALSE(ab.demandeur == ba.demandeur);

    EXPECT_EQ(juger_bonjour_transfert(a, groupe), AvisBonjour::du_groupe);
    // Each row changes one bit in a fresh copy of a. Bytes 0 to 3 belong to the form and 4 to 11
    // to the group; a change at 12 leaves the verdict as it was.
    const struct {
        std::size_t octet;
        AvisBonjour avis;
    } abimes[] = {{0, AvisBonjour::mal_forme}, {2, AvisBonjour::mal_forme}, {3, AvisBonjour::mal_forme},
                  {4, AvisBonjour::autre_groupe}, {11, AvisBonjour::autre_groupe}, {12, AvisBonjour::du_groupe}};
    for (const auto& c : abimes) {
        BonjourTransfert x = a;
        x[c.octet] ^= 0x20;
        EXPECT_EQ(juger_bonjour_transfert(x, groupe), c.avis) << c.octet;
    }
}

TEST(EmpreinteFichier, MatchesSha256sum) {
    test::DossierTemporaire dossier;
    std::mt19937 alea(3);
    // Three mebibytes and 17 bytes, so the file does not end on a whole mebibyte; the fixed seed
    // keeps its contents the same from run to run.
    std::string grand(3 * 1'048'576 + 17, '\0');
    for (char& c : grand) c = static_cast<char>(alea());
    for (const auto& [nom, contenu] : {std::pair{"vide", std::string()}, {"abc", std::string("abc")}, {"grand", grand}}) {
        const auto chemin = dossier.ecrire(nom, contenu);
        EXPECT_EQ(empreinte_fichier(chemin), sha256sum(chemin)) << nom;
    }
    // The digest is written out, so this case does not depend on sha256sum.
    EXPECT_EQ(empreinte_fichier(dossier / "vide"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A missing file raises an Erreur with the path and the system's reason instead of returning a
    // digest.
    EXPECT_EQ(echec([&] { empreinte_fichier(dossier / "absent"); }),
              "lecture de " + (dossier / "absent").string() + ": " + std::strerror(ENOENT));
}

}  // namespace
}  // namespace tarvik::radio::reseau
