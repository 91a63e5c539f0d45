#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Small networks of machines inside one test, made of network namespaces: each machine
// or router is a namespace, links are veth pairs, routers masquerade with nftables.
// Nothing has a route out of them: every address used exists only inside. Everything
// started inside is ended by its process id, and the namespaces are deleted, when the
// network goes.
namespace netns {

class Network {
public:
    explicit Network(const std::string& tag) : prefix_("vz" + std::to_string(getpid()) + tag) {}
    ~Network()
    {
        for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
            kill(*it, SIGTERM);
            waitpid(*it, nullptr, 0);
        }
        for (const auto& name : namespaces_)
            Run("ip netns del " + name);
    }
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Whether namespaces can be made here at all (root, and a kernel that allows it).
    static std::string WhyNot()
    {
        if (geteuid() != 0)
            return "network namespaces need root (CI runs as root)";
        if (std::system("command -v ip >/dev/null 2>&1 && command -v nft >/dev/null 2>&1") != 0)
            return "ip (iproute2) or nft (nftables) is missing";
        Network probe("probe");
        if (!probe.Add("x"))
            return "'ip netns add' fails here (no network namespaces in this sandbox)";
        return "";
    }

    std::string Name(const std::string& machine) const { return prefix_ + machine; }

    bool Add(const std::string& machine)
    {
        const std::string name = Name(machine);
        if (!Run("ip netns add " + name))
            return false;
        namespaces_.push_back(name);
        return In(machine, "ip link set lo up") && In(machine, "sysctl -qw net.ipv4.ip_forward=1");
    }

    // A cable between two machines: `aName` with `aAddress` (CIDR) in `a`, the same for b.
    bool Link(const std::string& a, const std::string& aName, const std::string& aAddress, const std::string& b,
              const std::string& bName, const std::string& bAddress)
    {
        return Run("ip -n " + Name(a) + " link add " + aName + " type veth peer name " + bName + " netns " + Name(b)) &&
               In(a, "ip addr add " + aAddress + " dev " + aName) && In(a, "ip link set " + aName + " up") &&
               In(b, "ip addr add " + bAddress + " dev " + bName) && In(b, "ip link set " + bName + " up");
    }

    bool In(const std::string& machine, const std::string& command)
    {
        return Run("ip netns exec " + Name(machine) + " " + command);
    }

    // nftables rules for a machine, from text.
    bool Rules(const std::string& machine, const std::string& rules)
    {
        const std::string file = "/tmp/" + Name(machine) + ".nft";
        if (FILE* out = std::fopen(file.c_str(), "w")) {
            std::fputs(rules.c_str(), out);
            std::fclose(out);
        }
        const bool loaded = In(machine, "nft -f " + file);
        std::remove(file.c_str());
        return loaded;
    }

    // Starts a program inside a machine; it is ended when the network goes.
    pid_t Start(const std::string& machine, const std::vector<std::string>& arguments, const std::string& log)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            std::vector<std::string> all = {"ip", "netns", "exec", Name(machine)};
            all.insert(all.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            for (auto& argument : all)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execvp("ip", argv.data());
            _exit(127);
        }
        if (pid > 0)
            processes_.push_back(pid);
        return pid;
    }

    // Runs `work` in a process of its own inside a machine; its text comes back through
    // Result(). The process is ended with the network if it is still running.
    struct Worker {
        pid_t pid = -1;
        int output = -1;
        std::string pending;
        std::map<std::string, std::string> values;
    };
    Worker Spawn(const std::string& machine, const std::function<std::string(int reportFd)>& work)
    {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return {};
        const std::string path = "/run/netns/" + Name(machine);
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            const int ns = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            std::string result = ns >= 0 && setns(ns, CLONE_NEWNET) == 0 ? work(pipeFds[1]) : "error=setns\n";
            Write(pipeFds[1], result);
            _exit(0);
        }
        close(pipeFds[1]);
        if (pid > 0)
            processes_.push_back(pid);
        Worker worker;
        worker.pid = pid;
        worker.output = pipeFds[0];
        return worker;
    }

    static void Write(int fd, const std::string& text)
    {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t written = write(fd, text.data() + done, text.size() - done);
            if (written <= 0)
                return;
            done += static_cast<std::size_t>(written);
        }
    }

    // Reads "key=value" lines from a worker until it has said `until` (a key) or ended,
    // at most `timeoutMs`.
    static std::map<std::string, std::string>& Read(Worker& worker, const std::string& until, int timeoutMs)
    {
        auto& values = worker.values;
        std::string& buffer = worker.pending;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!values.count(until)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            pollfd waiting{worker.output, POLLIN, 0};
            if (left <= 0 || poll(&waiting, 1, static_cast<int>(left)) <= 0)
                break;
            char chunk[512];
            const ssize_t got = read(worker.output, chunk, sizeof chunk);
            if (got <= 0)
                break;
            buffer.append(chunk, static_cast<std::size_t>(got));
            for (std::size_t end; (end = buffer.find('\n')) != std::string::npos; buffer.erase(0, end + 1)) {
                const std::string line = buffer.substr(0, end);
                const auto equals = line.find('=');
                if (equals != std::string::npos)
                    values[line.substr(0, equals)] = line.substr(equals + 1);
            }
        }
        return values;
    }

private:
    static bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

    std::string prefix_;
    std::vector<std::string> namespaces_;
    std::vector<pid_t> processes_;
};

}  // namespace netns
