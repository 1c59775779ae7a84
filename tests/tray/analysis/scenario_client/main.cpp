// Stands in for the training client's hidden analysis in the tray's tests: it
// records how it was started (as the stub client does), then plays the
// tray.mes scenario in the file its fifth value names ("file:" and a path).
//
// Scenario lines: "write WORD [NUMBER]", "report NUMBER" (END, the number and
// the report text that follows the line "---"), "await WORD" (until tray.mes
// starts with WORD), "error TEXT" (error.txt as the client leaves it, with
// TEXT under its heading), "ignore-term", "hang" (until ended), "exit".
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

bool writeAside(const std::string& name, const std::string& content) {
    const std::string partial = name + ".part";
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    if (std::fclose(file) != 0 || !written)
        return false;
    // Renamed over the old message, so the tray never reads half of one.
    return std::rename(partial.c_str(), name.c_str()) == 0;
}

bool record(int argc, char** argv) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return false;
    std::string fields(cwd);
    fields += '\0';
    for (int i = 1; i < argc; ++i) {
        fields += argv[i];
        fields += '\0';
    }
    return writeAside("stub_run_" + std::to_string(getpid()) + ".txt", fields);
}

std::string firstWord() {
    std::ifstream file("tray.mes");
    std::string word;
    file >> word;
    return word;
}

}  // namespace

int main(int argc, char** argv) {
    if (!record(argc, argv))
        return 2;
    if (argc < 6 || std::string(argv[5]).rfind("file:", 0) != 0)
        return 0;
    std::ifstream scenario(std::string(argv[5]).substr(5));
    std::vector<std::string> steps;
    std::string line, report;
    bool inReport = false;
    while (std::getline(scenario, line)) {
        if (inReport)
            report += line + "\n";
        else if (line == "---")
            inReport = true;
        else if (!line.empty())
            steps.push_back(line);
    }
    for (const std::string& step : steps) {
        std::istringstream in(step);
        std::string command, word, number;
        in >> command >> word >> number;
        if (command == "write") {
            writeAside("tray.mes", word + "\n" + (number.empty() ? "" : number + "\n"));
        } else if (command == "report") {
            writeAside("tray.mes", "END\n" + word + "\n" + report);
        } else if (command == "await") {
            // The deadline only keeps a forgotten stub from running for ever.
            for (int i = 0; firstWord() != word; ++i) {
                if (i > 6000)
                    return 3;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } else if (command == "error") {
            writeAside("error.txt", "hidden analysis\n" + step.substr(step.find(' ') + 1) + "\n");
        } else if (command == "ignore-term") {
            std::signal(SIGTERM, SIG_IGN);
        } else if (command == "hang") {
            for (int i = 0; i < 600; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return 4;
        } else if (command == "exit") {
            return 0;
        }
    }
    return 0;
}
