// Benchmarks of model loading: the md5mesh and md3 readers on large generated models, and the
// packing into GPU vertices. Each reports its throughput and the heap allocations per call.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/graphics/coreImport.h"
#include "engine/graphics/coreModelVertex.h"
#include "tools/md5mesh/toolMesh.h"
#include "tools/md5mesh/toolMeshWriter.h"

namespace
{
// Counted by the replaced global operator new below; the benchmarks run on one thread.
std::size_t s_allocations = 0u;

// The largest sphere whose vertices the 16-bit indices can all reach: 256 x 256 vertices.
const toolMesh& LargeSphere()
{
    static const toolMesh mesh = toolMesh::Sphere(10.0f, 255, 255);
    return mesh;
}

std::string SphereText()
{
    std::string text;
    WriteMD5Mesh(LargeSphere(), "default", "benchmark", &text);
    return text;
}

// About 100000 vertices in one file: the large sphere and a second mesh of 34571 vertices, which
// the reader reads and checks too but drops.
std::string TwoMeshText()
{
    std::string text = SphereText();
    std::string second;
    WriteMD5Mesh(toolMesh::Sphere(5.0f, 180, 190), "default", "benchmark", &second);
    text.replace(text.find("numMeshes 1"), 11u, "numMeshes 2");
    return text + second.substr(second.find("mesh {"));
}

std::vector<std::uint8_t> SphereBytes()
{
    std::vector<std::uint8_t> bytes;
    WriteMD3(LargeSphere(), "default", &bytes);
    return bytes;
}

// With argument 0 every load gets a fresh mesh, as a model's load does, so the time includes
// the system's first touch of the new memory; with 1 the mesh is used again, which leaves the
// reader's own work.
void Import(benchmark::State& state, coreStatus (*reader)(const std::uint8_t*, std::size_t, coreImportMesh*), const std::uint8_t* data, std::size_t size)
{
    std::size_t vertices = 0u;
    coreImportMesh reused;
    const std::size_t before = s_allocations;
    for (auto _ : state)
    {
        coreImportMesh fresh;
        coreImportMesh* mesh = state.range(0) ? &reused : &fresh;
        if (reader(data, size, mesh) != CORE_OK) state.SkipWithError("the generated model was rejected");
        vertices = mesh->vertices.size();
        benchmark::DoNotOptimize(mesh->vertices.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["allocations"] = static_cast<double>(s_allocations - before) / static_cast<double>(state.iterations());
}

void ImportMD5Sphere(benchmark::State& state)
{
    const std::string text = SphereText();
    Import(state, ImportMD5, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}
BENCHMARK(ImportMD5Sphere)->ArgName("reused")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ImportMD5TwoMeshes(benchmark::State& state)
{
    const std::string text = TwoMeshText();
    Import(state, ImportMD5, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}
BENCHMARK(ImportMD5TwoMeshes)->ArgName("reused")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ImportMD3Sphere(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = SphereBytes();
    Import(state, ImportMD3, bytes.data(), bytes.size());
}
BENCHMARK(ImportMD3Sphere)->ArgName("reused")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void PackSphere(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = SphereBytes();
    coreImportMesh mesh;
    ImportMD3(bytes.data(), bytes.size(), &mesh);
    std::vector<coreModelVertex> vertices(mesh.vertices.size());
    const coreVertexPacking packing = state.range(0) ? CORE_PACKING_INT_2_10_10_10_REV : CORE_PACKING_BYTE;
    for (auto _ : state)
    {
        PackModelVertices(mesh.vertices.data(), mesh.vertices.size(), packing, vertices.data());
        benchmark::DoNotOptimize(MeasureModel(mesh.vertices.data(), mesh.vertices.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * vertices.size()));
}
BENCHMARK(PackSphere)->ArgName("2_10_10_10")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
}

// Every allocation of the program goes through here, so the benchmarks can count them; memory
// comes from malloc and goes back to free in the matching deletes below, which the compiler
// cannot see when it pairs the calls inlined elsewhere.
void* operator new(std::size_t size)
{
    ++s_allocations;
    void* memory = std::malloc(size ? size : 1u);
    if (!memory) std::abort();
    return memory;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#pragma GCC diagnostic pop
