// Where work runs: the asynchronous runtime (timers, sockets, short tasks),
// the blocking-task pool (asynchronous commands and long work), and the
// launcher of background threads, which reports a failure at the thread's
// edge instead of letting it end the process.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

namespace tarvik::app {

class Execution {
public:
    explicit Execution(unsigned fils_bloquants = 0);  // 0: max(4, cores)
    ~Execution();  // stops the runtime and waits for running tasks
    Execution(const Execution&) = delete;
    Execution& operator=(const Execution&) = delete;

    // A task on the runtime; it must not block.
    void tache(std::function<void()> travail);
    // A task on the blocking pool.
    void bloquant(std::function<void()> travail);
    // Long work on the pool, its result (or its exception) in the future.
    template <class F>
    auto bloquant_avec_resultat(F travail) -> std::future<decltype(travail())> {
        auto promesse = std::make_shared<std::packaged_task<decltype(travail())()>>(std::move(travail));
        auto futur = promesse->get_future();
        bloquant([promesse] { (*promesse)(); });
        return futur;
    }
    // Runs `travail` on the runtime after `delai`.
    void apres(std::chrono::milliseconds delai, std::function<void()> travail);

    asio::io_context& contexte() { return contexte_; }

private:
    asio::io_context contexte_;
    asio::executor_work_guard<asio::io_context::executor_type> garde_;
    std::vector<std::thread> fils_runtime_;
    asio::thread_pool pool_;
};

// Reports a failure caught at a thread's or task's edge: one line on the
// standard error stream and a crash report.
void signaler_echec_fil(const std::string& contexte, const std::string& message);

// Starts a detached background thread. An exception escaping `corps` is
// reported with `contexte` and ends that thread only. Returns false when
// the thread could not be created. The start-up log notes its start and
// its end ("fil …", "fin fil …"), as it does for the permanent threads.
bool lancer_fil(std::string contexte, std::function<void()> corps);

// The background threads that never end by themselves (the support queue,
// the catalogue sharing, the measurement). Each waits on the stop token it
// is given; `arreter` asks them all to stop and joins them, so that nothing
// of theirs runs on while the process ends.
class FilsPermanents {
public:
    FilsPermanents() = default;
    FilsPermanents(const FilsPermanents&) = delete;
    FilsPermanents& operator=(const FilsPermanents&) = delete;
    ~FilsPermanents() { arreter(); }

    // As lancer_fil. Once stopped, starts nothing more.
    bool lancer(std::string contexte, std::function<void(std::stop_token)> corps);
    // Asks every thread to stop and waits for each to end. Again: nothing to do.
    void arreter();

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::jthread>> fils_;  // by the name the start-up log gives
    bool arretes_ = false;
};

// Waits `duree`, or less when `arret` is asked; true when it was.
bool attendre_ou_arret(std::stop_token arret, std::chrono::milliseconds duree);

}  // namespace tarvik::app
