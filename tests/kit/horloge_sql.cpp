#include "tests/kit/horloge_sql.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

namespace tarvik::test {

namespace {

// Milliseconds from the Julian day origin to 1970-01-01.
constexpr sqlite3_int64 jour_julien_1970_ms = 210866760000000;

// Zero: no clock set, the real time is answered.
std::atomic<std::int64_t> heure_reglee_ms{0};
std::atomic<bool> horloge_vivante{false};
sqlite3_vfs* vfs_reel = nullptr;
sqlite3_vfs vfs_horloge;

int heure_int64(sqlite3_vfs* vfs, sqlite3_int64* sortie) {
    const std::int64_t ms = heure_reglee_ms.load();
    if (ms == 0) return vfs_reel->xCurrentTimeInt64(vfs_reel, sortie);
    (void)vfs;
    *sortie = jour_julien_1970_ms + ms;
    return SQLITE_OK;
}

int heure_reelle(sqlite3_vfs* vfs, double* sortie) {
    sqlite3_int64 ms = 0;
    const int code = heure_int64(vfs, &ms);
    *sortie = static_cast<double>(ms) / 86400000.0;
    return code;
}

void installer_vfs() {
    static std::once_flag une_fois;
    std::call_once(une_fois, [] {
        vfs_reel = sqlite3_vfs_find(nullptr);
        if (!vfs_reel || vfs_reel->iVersion < 2) throw std::runtime_error("default SQLite VFS unusable");
        vfs_horloge = *vfs_reel;
        vfs_horloge.zName = "tarvik-horloge";
        vfs_horloge.xCurrentTime = heure_reelle;
        vfs_horloge.xCurrentTimeInt64 = heure_int64;
        if (sqlite3_vfs_register(&vfs_horloge, 1) != SQLITE_OK) throw std::runtime_error("VFS registration failed");
    });
}

}  // namespace

std::int64_t ms_utc(std::string_view texte) {
    int a = 0, mo = 0, j = 0, h = 0, mi = 0, s = 0;
    const std::string t(texte);
    const int lus = std::sscanf(t.c_str(), "%d-%d-%d %d:%d:%d", &a, &mo, &j, &h, &mi, &s);
    if (lus != 3 && lus != 6) throw std::invalid_argument("date UTC illisible : " + t);
    using namespace std::chrono;
    const sys_days jour = year{a} / month{static_cast<unsigned>(mo)} / day{static_cast<unsigned>(j)};
    return duration_cast<milliseconds>(jour.time_since_epoch()).count() + ((h * 60 + mi) * 60 + s) * 1000LL;
}

HorlogeSql::HorlogeSql(std::int64_t ms) {
    if (horloge_vivante.exchange(true)) throw std::logic_error("one HorlogeSql at a time");
    installer_vfs();
    regler_ms(ms);
}

HorlogeSql::HorlogeSql(std::string_view utc) : HorlogeSql(ms_utc(utc)) {}

HorlogeSql::~HorlogeSql() {
    heure_reglee_ms.store(0);
    horloge_vivante.store(false);
}

std::int64_t HorlogeSql::maintenant_ms() const { return heure_reglee_ms.load(); }

void HorlogeSql::regler_ms(std::int64_t ms) {
    if (ms <= 0) throw std::invalid_argument("HorlogeSql: time after 1970 expected");
    heure_reglee_ms.store(ms);
}

void HorlogeSql::avancer_ms(std::int64_t delta) { regler_ms(heure_reglee_ms.load() + delta); }

}  // namespace tarvik::test
