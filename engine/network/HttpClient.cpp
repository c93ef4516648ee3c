#include "engine/network/HttpClient.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/network/HttpShared.h"
#include "engine/network/HttpTransfer.h"
#include "engine/scene/Director.h"

namespace ze {

namespace {

constexpr size_t kMaxWorkers = 4;

// One request from send() to its callback. The worker touches the copied address and headers
// and the response's buffers, nothing else.
struct Job : http::Exchange {
    std::vector<std::string> headers;
    std::shared_ptr<std::atomic<bool>> cancel;  // the client's current cancel flag
    std::shared_ptr<std::atomic<size_t>> pending;

    // Main thread: runs the callback (when asked) and drops the references.
    void finish(bool runCallback) {
        if (Exchange::finish(runCallback)) pending->fetch_sub(1);
    }

    // A job whose hand-over was dropped unrun (scheduler torn down) still lets go; that
    // happens on the main thread, where the scheduler is cleared.
    ~Job() { finish(false); }
};

using JobPtr = std::shared_ptr<Job>;

}  // namespace

struct HttpClient::Impl {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<JobPtr> queue;
    std::vector<std::thread> threads;  // running workers and exited ones not yet joined
    std::vector<std::thread::id> exited;
    size_t workers = 0;  // workers that have not exited
    size_t busy = 0;     // workers inside a transfer
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<size_t>> pending = std::make_shared<std::atomic<size_t>>(0);

    // Runs on the worker; `self` lets the main thread join it once it has exited, through the
    // scheduler of the last reply it delivered, or of the request it was started for (a worker
    // that finds the queue already emptied by the others delivers nothing, and must still be
    // joined).
    void workerLoop(std::weak_ptr<Impl> self, Scheduler* startedFor) {
        Scheduler* last = startedFor;
        std::unique_lock<std::mutex> lock(mutex);
        while (!queue.empty()) {
            JobPtr job = std::move(queue.front());
            queue.pop_front();
            ++busy;
            lock.unlock();
            job->result =
                http::performGet(job->url, job->headers, job->settings, job->cancel.get(),
                                 &job->response->headerBuffer(), &job->response->bodyBuffer());
            Scheduler* scheduler = job->scheduler;
            last = scheduler;
            // The lambda takes over the only reference: the job is finished and destroyed
            // on the main thread.
            scheduler->performInMainThread([job = std::move(job)] { job->finish(true); });
            lock.lock();
            --busy;
        }
        --workers;
        exited.push_back(std::this_thread::get_id());
        idle.notify_all();
        lock.unlock();
        if (last)
            last->performInMainThread([self = std::move(self)] {
                if (auto impl = self.lock()) impl->reap();
            });
    }

    // Joins the workers that have exited (never blocks on a running one).
    void reap() {
        std::vector<std::thread> done;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto it = threads.begin(); it != threads.end();) {
                if (std::find(exited.begin(), exited.end(), it->get_id()) != exited.end()) {
                    done.push_back(std::move(*it));
                    it = threads.erase(it);
                } else {
                    ++it;
                }
            }
            exited.clear();
        }
        for (auto& t : done) t.join();
    }

    void waitAll() {
        std::vector<std::thread> all;
        {
            std::unique_lock<std::mutex> lock(mutex);
            idle.wait(lock, [this] { return workers == 0 && queue.empty(); });
            all.swap(threads);
            exited.clear();
        }
        for (auto& t : all) t.join();
    }
};

HttpClient::~HttpClient() {
    if (!m_impl) return;
    cancelAll();
    waitAll();
}

void HttpClient::send(HttpRequest* request) {
    if (!request) {
        ZLOGW("HttpClient::send: no request");
        return;
    }
    if (!m_impl) m_impl = std::make_shared<Impl>();
    http::ensureCurlInitialised();
    m_impl->reap();

    auto job = std::make_shared<Job>();
    job->pending = m_impl->pending;
    m_impl->pending->fetch_add(1);
    if (!job->begin(request, m_settings, &job->headers)) {
        job->finish(true);
        return;
    }
    if (job->url.empty()) {
        // Nothing to transfer; the failure is still delivered through the scheduler.
        job->result.error = "empty URL";
        job->scheduler->performInMainThread([job = std::move(job)] { job->finish(true); });
        return;
    }

    std::lock_guard<std::mutex> lock(m_impl->mutex);
    job->cancel = m_impl->cancel;
    Scheduler* scheduler = job->scheduler;
    m_impl->queue.push_back(std::move(job));
    // Every queued job gets a worker, up to the pool size.
    if (m_impl->workers < kMaxWorkers && m_impl->workers < m_impl->queue.size() + m_impl->busy) {
        ++m_impl->workers;
        m_impl->threads.emplace_back([impl = m_impl.get(), self = std::weak_ptr<Impl>(m_impl),
                                      scheduler] { impl->workerLoop(self, scheduler); });
    }
}

size_t HttpClient::threadCount() const {
    if (!m_impl) return 0;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->threads.size();
}

size_t HttpClient::pendingCount() const {
    return m_impl ? m_impl->pending->load() : 0;
}

void HttpClient::waitAll() {
    if (m_impl) m_impl->waitAll();
}

void HttpClient::cancelAll() {
    if (!m_impl) return;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Jobs sent so far keep the raised flag; later ones get a fresh one.
    m_impl->cancel->store(true);
    m_impl->cancel = std::make_shared<std::atomic<bool>>(false);
}

}  // namespace ze
