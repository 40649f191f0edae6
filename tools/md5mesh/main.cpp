// vellunor_md5mesh: writes a sphere, box, cylinder or quad as an md5mesh model (or as md3, for
// test fixtures); the output's extension chooses the format.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/md5mesh/toolGameModels.h"
#include "tools/md5mesh/toolMesh.h"
#include "tools/md5mesh/toolMeshWriter.h"

namespace
{
constexpr const char* USAGE =
    "usage: vellunor_md5mesh [--shader NAME] SHAPE PARAMETERS... OUTPUT\n"
    "       vellunor_md5mesh game FOLDER     (writes every model of the game into FOLDER)\n"
    "  quad SIZE_X SIZE_Y\n"
    "  box SIZE_X SIZE_Y SIZE_Z\n"
    "  sphere RADIUS RINGS SEGMENTS          (rings >= 2, segments >= 3)\n"
    "  cylinder RADIUS HEIGHT SEGMENTS       (segments >= 3)\n"
    "Sizes are positive numbers; shapes are centred on the origin with z up. OUTPUT ends in\n"
    ".md5mesh, or in .md3 for an md3 file of the same mesh. The shader name (default \"default\")\n"
    "is one token without blanks or quotes.\n";

// Accepts the text only if the number uses all of it: "12.5" passes, while "12x" stops at the x
// and is refused. from_chars also reads "inf" and "nan", hence the finite test. The value may have
// been changed even when the result is false.
bool ParseSize(const char* text, float* value)
{
    const char* end = text + std::strlen(text);
    const std::from_chars_result result = std::from_chars(text, end, *value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(*value) && *value > 0.0f;
}

// Works like ParseSize for whole numbers, with both limits included: "3.5" stops at the dot, and
// "70000" parses but is above 65535.
bool ParseCount(const char* text, int minimum, int* value)
{
    const char* end = text + std::strlen(text);
    const std::from_chars_result result = std::from_chars(text, end, *value);
    return result.ec == std::errc() && result.ptr == end && *value >= minimum && *value <= 65535;
}

// The text must be longer than the tail, so a bare ".md3" does not count as a file name. The
// comparison is case-sensitive.
bool EndsWith(const std::string& text, const char* tail)
{
    const std::size_t length = std::strlen(tail);
    return text.size() > length && text.compare(text.size() - length, length, tail) == 0;
}

// Returns the exit code as well, so a caller can report and leave in one statement.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "vellunor_md5mesh: %s\n", message.c_str());
    return 1;
}

// Builds the shape the arguments name; false when the name or its parameters are wrong.
bool MakeShape(const std::vector<std::string>& words, toolMesh* mesh)
{
    // Needs at least one word; main makes sure of that by asking for two before it removes the
    // output.
    const std::string& shape = words[0];
    float size[3] = {};
    int counts[2] = {};
    if (shape == "quad" && words.size() == 3u && ParseSize(words[1].c_str(), &size[0]) && ParseSize(words[2].c_str(), &size[1]))
    {
        *mesh = toolMesh::Quad(size[0], size[1]);
        return true;
    }
    // The word count is tested first in each of these conditions, which keeps the later indices
    // inside the list.
    if (shape == "box" && words.size() == 4u && ParseSize(words[1].c_str(), &size[0]) && ParseSize(words[2].c_str(), &size[1]) && ParseSize(words[3].c_str(), &size[2]))
    {
        *mesh = toolMesh::Box(size[0], size[1], size[2]);
        return true;
    }
    if (shape == "sphere" && words.size() == 4u && ParseSize(words[1].c_str(), &size[0]) && ParseCount(words[2].c_str(), 2, &counts[0]) && ParseCount(words[3].c_str(), 3, &counts[1]))
    {
        *mesh = toolMesh::Sphere(size[0], counts[0], counts[1]);
        return true;
    }
    // A cylinder has no rings, so its segments go into the first count, where the sphere keeps its
    // rings.
    if (shape == "cylinder" && words.size() == 4u && ParseSize(words[1].c_str(), &size[0]) && ParseSize(words[2].c_str(), &size[1]) && ParseCount(words[3].c_str(), 3, &counts[0]))
    {
        *mesh = toolMesh::Cylinder(size[0], size[1], counts[0]);
        return true;
    }
    // An unknown shape, a wrong number of words and a bad parameter all end here, and main answers
    // each with the usage text.
    return false;
}

// The file is closed before the write result is looked at, so a short write does not leave it
// open, and a failed close counts as a failure too.
bool WriteFile(const std::string& path, const void* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(data, 1u, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// The game's data set: every model under its file name in the folder (which must exist).
int WriteGameModels(const std::string& folder)
{
    // The first failure ends the run; models written before it stay in the folder.
    for (const toolGameModel& model : MakeGameModels())
    {
        std::string text;
        const std::string error = WriteMD5Mesh(model.mesh, model.shader, "vellunor_md5mesh game " + model.file, &text);
        if (!error.empty()) return Fail(model.file + ": " + error);
        const std::string path = folder + "/" + model.file;
        if (!WriteFile(path, text.data(), text.size())) return Fail("could not write " + path);
    }
    return 0;
}
}

int main(int argc, char** argv)
{
    std::string shader = "default";
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i)
    {
        // A --shader with nothing after it is kept as an ordinary word. If the option is repeated,
        // the last name wins.
        if (std::strcmp(argv[i], "--shader") == 0 && i + 1 < argc)
            shader = argv[++i];
        else
            words.emplace_back(argv[i]);
    }

    // With another shader name this test fails, "game" is then looked up as a shape, and the usage
    // text follows.
    if (words.size() == 2u && words[0] == "game" && shader == "default") return WriteGameModels(words[1]);

    toolMesh mesh;
    if (words.size() < 2u)
    {
        std::fputs(USAGE, stderr);
        return 1;
    }
    // The output is taken off so that MakeShape counts only the shape and its parameters: "box 1 2
    // 3 out.md3" leaves four words.
    const std::string output = words.back();
    words.pop_back();
    if (!MakeShape(words, &mesh))
    {
        std::fputs(USAGE, stderr);
        return 1;
    }

    // The comment repeats how the file was made, so it can be made again.
    std::string command = "vellunor_md5mesh";
    if (shader != "default") command += " --shader " + shader;
    for (const std::string& word : words) command += " " + word;

    std::string error;
    bool written = false;
    if (EndsWith(output, ".md5mesh"))
    {
        std::string text;
        error = WriteMD5Mesh(mesh, shader, command, &text);
        // When the writer reports an error, the file is not opened, so an existing output stays as
        // it was.
        written = error.empty() && WriteFile(output, text.data(), text.size());
    }
    else if (EndsWith(output, ".md3"))
    {
        std::vector<std::uint8_t> bytes;
        error = WriteMD3(mesh, shader, &bytes);
        written = error.empty() && WriteFile(output, bytes.data(), bytes.size());
    }
    else
        return Fail("the output must end in .md5mesh or .md3");

    // The writer's own message comes first, because written is false in that case as well and
    // would otherwise be reported as a file problem.
    if (!error.empty()) return Fail(error);
    if (!written) return Fail("could not write " + output);
    return 0;
}
