// Stands in for the training client in tests: records its arguments and its
// working folder in stub_run_<pid>.txt in the working folder, as
// NUL-separated fields (working folder first), then ends.
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return 2;
    std::string record(cwd);
    record += '\0';
    for (int i = 1; i < argc; ++i) {
        record += argv[i];
        record += '\0';
    }
    const std::string name = "stub_run_" + std::to_string(getpid()) + ".txt";
    const std::string partial = name + ".part";
    // Written aside and renamed, so a reader never sees half a record.
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file)
        return 3;
    const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
    if (std::fclose(file) != 0 || !written)
        return 4;
    return std::rename(partial.c_str(), name.c_str()) == 0 ? 0 : 5;
}
