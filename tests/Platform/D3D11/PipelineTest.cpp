/*
 * Tests the pipeline side of the Direct3D 11 layer on a device without a swap chain: state
 * objects, buffers, shaders, input layouts, bound views and the records a context keeps. Tests
 * create objects through the device, bind and draw through the context, then compare draws(),
 * calls() or pipeline() with what was set. A draw record keeps the vertex and constant bytes as
 * they were at the draw, so several tests change a buffer between draws and check that earlier
 * records stay the same. References matter throughout: the context holds its own on bound objects,
 * and TearDown counts what is still alive.
 */
#include "Platform/D3D11/D3D11.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include "Platform/D3D11/ContextRecords.h"
#include "Platform/D3D11/Testing.h"

namespace {

namespace D = Platform::D3D11::Testing;

// A device without a swap chain; every test checks that nothing leaks.
class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        D::reset();
        baseline = D::liveObjectCount();
        // With no swap chain description and no chain output, the call makes just the device and
        // its context, so no window is needed.
        ASSERT_EQ(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                                D3D11_SDK_VERSION, nullptr, nullptr, &device, nullptr,
                                                &context),
                  S_OK);
    }
    void TearDown() override {
        context->Release();
        device->Release();
        EXPECT_EQ(D::liveObjectCount(), baseline) << "objects leaked or released too often";
        D::reset();
    }

    // The caller owns the returned reference. CPU write access is added for dynamic buffers
    // because Direct3D refuses a dynamic buffer without it; a default-usage buffer gets none.
    ID3D11Buffer* buffer(UINT size, D3D11_USAGE usage, UINT bind) {
        const D3D11_BUFFER_DESC desc{
            size, usage, bind, usage == D3D11_USAGE_DYNAMIC ? D3D11_CPU_ACCESS_WRITE : 0u, 0, 0};
        ID3D11Buffer* b = nullptr;
        EXPECT_EQ(device->CreateBuffer(&desc, nullptr, &b), S_OK);
        return b;
    }

    // Only the filter differs between calls; the remaining fields start from zero and are set the
    // same way, so equal filters give equal descriptions.
    static D3D11_SAMPLER_DESC sampler(D3D11_FILTER filter) {
        D3D11_SAMPLER_DESC d{};
        d.Filter = filter;
        d.AddressU = d.AddressV = d.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
        d.ComparisonFunc = D3D11_COMPARISON_NEVER;
        d.MaxLOD = D3D11_FLOAT32_MAX;
        return d;
    }

    int baseline = 0;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
};

TEST_F(PipelineTest, IdenticalStateDescriptionsShareOneObject) {
    D3D11_SAMPLER_DESC desc = sampler(D3D11_FILTER_MIN_MAG_MIP_LINEAR);
    ID3D11SamplerState* a = nullptr;
    ID3D11SamplerState* b = nullptr;
    ID3D11SamplerState* c = nullptr;
    ASSERT_EQ(device->CreateSamplerState(&desc, &a), S_OK);
    ASSERT_EQ(device->CreateSamplerState(&desc, &b), S_OK);
    EXPECT_EQ(a, b);
    // A change in a single field is enough to need another object.
    desc.MipLODBias = 0.5f;
    ASSERT_EQ(device->CreateSamplerState(&desc, &c), S_OK);
    EXPECT_NE(a, c);

    // The context keeps its own reference: the caller may let go at once.
    context->PSSetSamplers(3, 1, &a);
    // Three references existed: one from each of the two creation calls and one from the context's
    // slot 3. Releasing a leaves 2, releasing b leaves 1.
    EXPECT_EQ(a->Release(), 2u);
    EXPECT_EQ(b->Release(), 1u);
    // Both creation references are gone, yet the slot still holds the sampler through its own.
    EXPECT_EQ(context->pipeline().ps.samplers[3], a);
    c->Release();

    // Once the last reference is gone the same description makes a new object.
    context->ClearState();
    ID3D11BlendState* blend = nullptr;
    // Zero-initialised, so IndependentBlendEnable is FALSE and target 0's settings apply to all
    // targets.
    D3D11_BLEND_DESC blendDesc{};
    blendDesc.RenderTarget[0] = {TRUE,
                                 D3D11_BLEND_SRC_ALPHA,
                                 D3D11_BLEND_INV_SRC_ALPHA,
                                 D3D11_BLEND_OP_ADD,
                                 D3D11_BLEND_SRC_ALPHA,
                                 D3D11_BLEND_INV_SRC_ALPHA,
                                 D3D11_BLEND_OP_ADD,
                                 0xF};
    // Without independent blending the other targets' settings do not tell two descriptions apart.
    D3D11_BLEND_DESC other = blendDesc;
    other.RenderTarget[5].BlendEnable = TRUE;
    ID3D11BlendState* same = nullptr;
    ASSERT_EQ(device->CreateBlendState(&blendDesc, &blend), S_OK);
    ASSERT_EQ(device->CreateBlendState(&other, &same), S_OK);
    EXPECT_EQ(blend, same);
    // Both pointers name one object, but each creation call added a reference, so both releases
    // are needed.
    same->Release();
    blend->Release();
}

TEST_F(PipelineTest, StatesAreSharedSafelyAcrossThreads) {
    // The threads capture this by reference and only read it; together with the atomic counter it
    // must outlive them, which the joins below make sure of.
    D3D11_RASTERIZER_DESC desc{
        D3D11_FILL_SOLID, D3D11_CULL_BACK, TRUE, 0, 0.0f, 0.0f, TRUE, FALSE, FALSE, FALSE};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // Every state is released right after it is made, so the shared object's count can
            // fall to zero on one thread while another is asking for the same description. The
            // four threads make 8000 such calls in all.
            for (int i = 0; i < 2000; ++i) {
                ID3D11RasterizerState* s = nullptr;
                if (device->CreateRasterizerState(&desc, &s) != S_OK || s == nullptr) {
                    ++failures;
                    // A failed call may leave s null, so the release is skipped.
                    continue;
                }
                s->Release();
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(PipelineTest, BuffersMapUpdateAndRefuseTheWrongUsage) {
    ID3D11Buffer* dynamic = buffer(32, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER);
    ID3D11Buffer* constant = buffer(64, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER);

    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_EQ(context->Map(dynamic, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
    D3D11_MAPPED_SUBRESOURCE again{};
    EXPECT_EQ(context->Map(dynamic, 0, D3D11_MAP_WRITE_DISCARD, 0, &again), E_INVALIDARG) << "mapped twice";
    // The first mapping is still valid after the refused second one and covers all 32 bytes.
    std::memset(mapped.pData, 0xAB, 32);
    context->Unmap(dynamic, 0);
    EXPECT_EQ(dynamic->bytes(), std::vector<std::uint8_t>(32, 0xAB));

    // Default-usage buffers are not mapped; dynamic ones are not updated.
    EXPECT_EQ(context->Map(constant, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), E_INVALIDARG);
    // The earlier successful map left a pointer in this struct, so null here shows that a refused
    // map clears its output.
    EXPECT_EQ(mapped.pData, nullptr);
    std::vector<std::uint8_t> data(64);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i);
    }
    // A null box means the whole buffer, and the row and depth pitches have no meaning for a
    // buffer, so both are 0.
    context->UpdateSubresource(constant, 0, nullptr, data.data(), 0, 0);
    EXPECT_EQ(constant->bytes(), data);
    // These are the 0xAB bytes written through the earlier map, so equality below means the
    // refused update changed nothing.
    const std::vector<std::uint8_t> zeros(32, 0xAB);
    context->UpdateSubresource(dynamic, 0, nullptr, data.data(), 0, 0);
    EXPECT_EQ(dynamic->bytes(), zeros);

    // Creation checks what Direct3D checks.
    const D3D11_BUFFER_DESC odd{20, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    const D3D11_BUFFER_DESC noCpu{16, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    // Starts as a non-null dummy that is never followed, so finding null afterwards proves that
    // the failing call wrote to its output.
    ID3D11Buffer* refused = reinterpret_cast<ID3D11Buffer*>(&data);
    // Direct3D wants constant buffer sizes in multiples of 16, and 20 is not one.
    EXPECT_EQ(device->CreateBuffer(&odd, nullptr, &refused), E_INVALIDARG);
    EXPECT_EQ(refused, nullptr);
    // A dynamic buffer exists to be written by the CPU, so asking for no CPU access is refused.
    EXPECT_EQ(device->CreateBuffer(&noCpu, nullptr, &refused), E_INVALIDARG);
    dynamic->Release();
    constant->Release();
}

TEST_F(PipelineTest, DrawRecordsKeepTheVerticesEachDrawRead) {
    ID3D11Buffer* dynamic = buffer(1024, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER);
    // Six 16-bit indices take 12 bytes.
    ID3D11Buffer* indices = buffer(12, D3D11_USAGE_DEFAULT, D3D11_BIND_INDEX_BUFFER);
    const std::uint16_t order[6] = {0, 1, 2, 2, 1, 3};
    context->UpdateSubresource(indices, 0, nullptr, order, 0, 0);
    const UINT stride = 8;
    const UINT offset = 16;
    context->IASetVertexBuffers(0, 1, &dynamic, &stride, &offset);
    context->IASetIndexBuffer(indices, DXGI_FORMAT_R16_UINT, 0);
    // Overwrites the whole buffer with a discarding map, as a program does when it streams new
    // vertices between draws. A fatal assertion in here leaves only the lambda, not the test.
    const auto fill = [&](std::uint8_t value) {
        D3D11_MAPPED_SUBRESOURCE mapped{};
        ASSERT_EQ(context->Map(dynamic, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
        std::memset(mapped.pData, value, 1024);
        context->Unmap(dynamic, 0);
    };
    fill(1);
    context->Draw(3, 2);
    fill(2);
    context->DrawIndexed(6, 0, 1);
    fill(3);

    // Each record holds what its draw read, from the buffer's start, not what the next map wrote.
    ASSERT_EQ(context->draws().size(), 2u);
    // Draw(3, 2) reads vertices 2 to 4, so the record runs from byte 0 of the buffer through the
    // 16-byte offset and five 8-byte vertices: 56 bytes.
    const auto& plain = *context->draws()[0].vertices0;
    // The largest index, 3, plus the base vertex 1 gives vertex 4, so again five vertices are
    // kept. The extent comes from the index values, not from the index count of 6.
    const auto& indexed = *context->draws()[1].vertices0;
    EXPECT_EQ(plain, std::vector<std::uint8_t>(16 + 5 * 8, 1));
    EXPECT_EQ(indexed, std::vector<std::uint8_t>(16 + 5 * 8, 2)); // highest index 3, base vertex 1
    EXPECT_EQ(dynamic->bytes(), std::vector<std::uint8_t>(1024, 3));
    dynamic->Release();
    indices->Release();
}

TEST_F(PipelineTest, DrawRecordsKeepTheConstantsTheDrawSaw) {
    ID3D11Buffer* constant = buffer(16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER);
    ID3D11Buffer* vertices = buffer(48, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER);
    const float first[4] = {1, 2, 3, 4};
    const float second[4] = {5, 6, 7, 8};
    context->UpdateSubresource(constant, 0, nullptr, first, 0, 0);
    // Bound once, in vertex shader slot 2; later updates change the buffer's contents without
    // binding it again.
    context->VSSetConstantBuffers(2, 1, &constant);
    const UINT stride = 12;
    const UINT offset = 0;
    context->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->Draw(3, 0);
    // Changes the bound buffer between the two draws, so the first record must not follow the live
    // buffer.
    context->UpdateSubresource(constant, 0, nullptr, second, 0, 0);
    context->DrawInstanced(3, 4, 0, 0);

    ASSERT_EQ(context->draws().size(), 2u);
    const auto& a = context->draws()[0];
    const auto& b = context->draws()[1];
    ASSERT_NE(a.vsConstants[2], nullptr);
    EXPECT_EQ(std::memcmp(a.vsConstants[2]->data(), first, 16), 0);
    // The second draw sees the new values with no further bind call in between.
    EXPECT_EQ(std::memcmp(b.vsConstants[2]->data(), second, 16), 0);
    // The pixel shader has nothing bound in slot 2, so its entry has no bytes; the stages are
    // recorded separately.
    EXPECT_EQ(a.psConstants[2], nullptr);
    EXPECT_EQ(a.state.vertexBuffers[0].buffer, vertices);
    EXPECT_EQ(a.state.vertexBuffers[0].stride, 12u);
    EXPECT_EQ(b.kind, D3D11DrawRecord::Kind::DrawInstanced);
    EXPECT_EQ(b.instanceCount, 4u);

    // The call log holds every call in order.
    std::vector<D3D11Call::Kind> kinds;
    for (const auto& call : context->calls()) {
        kinds.push_back(call.kind);
    }
    const std::vector<D3D11Call::Kind> expected = {D3D11Call::Kind::UpdateSubresource,
                                                   D3D11Call::Kind::VSSetConstantBuffers,
                                                   D3D11Call::Kind::IASetVertexBuffers,
                                                   D3D11Call::Kind::IASetPrimitiveTopology,
                                                   D3D11Call::Kind::Draw,
                                                   D3D11Call::Kind::UpdateSubresource,
                                                   D3D11Call::Kind::DrawInstanced};
    // Creating the buffers leaves no entry, since that goes through the device and this log
    // belongs to the context. Each update is listed where it happened between the draws.
    EXPECT_EQ(kinds, expected);

    // Bound objects stay alive while bound; ClearState lets them go.
    constant->Release();
    vertices->Release();
    // The caller's references are gone; the slot keeps the constant buffer alive until ClearState,
    // after which the pointer must not be followed.
    EXPECT_EQ(context->pipeline().vs.constantBuffers[2], constant);
    context->ClearState();
    EXPECT_EQ(context->pipeline().vs.constantBuffers[2], nullptr);
}

// Frames of the same draws: each frame's records hold what its draws saw, a reader's copy of an earlier
// record keeps its bytes though the storage is reused, and a partial write to a buffer a record still
// shares keeps the bytes it does not write.
TEST_F(PipelineTest, ClearedRecordsLendTheirStorageToTheNextFrameWithoutChangingWhatWasSeen) {
    ID3D11Buffer* constant = buffer(64, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER);
    ID3D11Buffer* vertices = buffer(256, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER);
    const UINT stride = 16;
    const UINT offset = 0;
    context->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    context->VSSetConstantBuffers(0, 1, &constant);
    context->PSSetConstantBuffers(1, 1, &constant);
    // Three draws, each after a full constant update and a discarding map, with bytes value, value
    // + 1 and value + 2. Four 16-byte vertices make each recorded vertex block 64 bytes, though
    // the buffer has 256.
    const auto frame = [&](std::uint8_t value) {
        for (std::uint8_t draw = 0; draw < 3; ++draw) {
            const std::vector<std::uint8_t> constants(64, static_cast<std::uint8_t>(value + draw));
            context->UpdateSubresource(constant, 0, nullptr, constants.data(), 0, 0);
            D3D11_MAPPED_SUBRESOURCE mapped{};
            ASSERT_EQ(context->Map(vertices, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
            std::memset(mapped.pData, value + draw, 256);
            context->Unmap(vertices, 0);
            context->Draw(4, 0);
        }
    };
    const auto seen = [&](std::uint8_t value) {
        ASSERT_EQ(context->draws().size(), 3u);
        for (std::uint8_t draw = 0; draw < 3; ++draw) {
            const D3D11DrawRecord& r = context->draws()[draw];
            const auto expected = static_cast<std::uint8_t>(value + draw);
            EXPECT_EQ(*r.vertices0, std::vector<std::uint8_t>(64, expected)) << int{draw};
            EXPECT_EQ(*r.vsConstants[0], std::vector<std::uint8_t>(64, expected)) << int{draw};
            // One buffer is bound to both stages, so both entries must name the same block and not
            // two equal copies.
            EXPECT_EQ(r.psConstants[1], r.vsConstants[0]);
        }
    };

    frame(10);
    seen(10);
    // Copying the handle keeps the second draw's block, filled with 10 + 1 = 11, in use after the
    // records are cleared.
    const D3D11DrawRecord::Contents kept = context->draws()[1].vertices0;
    // Six block addresses, a vertex and a constant one per draw. After the clear they are only
    // compared, never read through.
    std::vector<const std::uint8_t*> firstFrame;
    for (const D3D11DrawRecord& r : context->draws()) {
        firstFrame.push_back(r.vertices0->data());
        firstFrame.push_back(r.vsConstants[0]->data());
    }
    context->clearRecords();
    EXPECT_TRUE(context->draws().empty());
    EXPECT_TRUE(context->calls().empty());
    frame(20);
    seen(20);
    EXPECT_EQ(*kept, std::vector<std::uint8_t>(64, 11)) << "a block a reader holds is not reused";
    // Counts how many of the second frame's six blocks have an address seen in the first frame.
    // The block behind kept cannot be among them, so five is the most possible, and asking for
    // four leaves room for one more to differ.
    int reused = 0;
    for (const D3D11DrawRecord& r : context->draws()) {
        for (const std::uint8_t* block : {r.vertices0->data(), r.vsConstants[0]->data()}) {
            reused += std::count(firstFrame.begin(), firstFrame.end(), block) > 0 ? 1 : 0;
        }
    }
    EXPECT_GE(reused, 4) << "the second frame's bytes went to the first frame's blocks";

    // A boxed write keeps the bytes around it, though the record holds the block it wrote over.
    ID3D11Buffer* plain = buffer(16, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER);
    const std::uint8_t all[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    context->UpdateSubresource(plain, 0, nullptr, all, 0, 0);
    // Takes slot 0 over from the larger vertex buffer, so the next draw records from plain: one
    // vertex of 16 bytes at offset 0.
    context->IASetVertexBuffers(0, 1, &plain, &stride, &offset);
    context->Draw(1, 0);
    const std::uint8_t middle[4] = {0, 0, 0, 0};
    // For a buffer only left and right select bytes, and right is exclusive: bytes 4 to 7 are
    // replaced. The other axes run from 0 to 1 because an empty box would write nothing.
    const D3D11_BOX box{4, 0, 0, 8, 1, 1};
    context->UpdateSubresource(plain, 0, &box, middle, 0, 0);
    EXPECT_EQ(*context->draws().back().vertices0, std::vector<std::uint8_t>(all, all + 16));
    // The buffer and the record now differ: the write must have gone to storage of the buffer's
    // own, with the twelve bytes outside the box carried over.
    EXPECT_EQ(plain->bytes(),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16}));
    // Some of these buffers are still bound; the context gives up its references when TearDown
    // releases it.
    plain->Release();
    constant->Release();
    vertices->Release();
}

// Past the limit the oldest records go first and the rest stay in order; a clear empties them.
TEST_F(PipelineTest, TheRecordsKeepTheNewestDrawsOldestFirst) {
    constexpr UINT kDraws = 4096 + 100;
    // The loop number doubles as the vertex count, which gives each record a value that tells its
    // age. No buffer is bound, and the draws are recorded all the same.
    for (UINT i = 0; i < kDraws; ++i) {
        context->Draw(i, 0);
    }
    const D3D11DrawRecords& draws = context->draws();
    ASSERT_EQ(draws.size(), 4096u);
    // Of 4196 draws, numbered 0 to 4195, the first 100 have been pushed out.
    EXPECT_EQ(draws.front().count, 100u);
    EXPECT_EQ(draws.back().count, kDraws - 1);
    // Walks the records through their iterators, so the order must hold across the whole range and
    // not just at its ends.
    EXPECT_TRUE(
        std::is_sorted(draws.begin(), draws.end(),
                       [](const D3D11DrawRecord& a, const D3D11DrawRecord& b) { return a.count < b.count; }));
    // Stepping back from end() must land on the newest record, as back() does.
    EXPECT_EQ(std::prev(draws.end())->count, kDraws - 1);
    context->clearRecords();
    // After a clear, indexing starts again at 0 even though the records had gone past their limit
    // before.
    context->Draw(7, 0);
    ASSERT_EQ(context->draws().size(), 1u);
    EXPECT_EQ(context->draws()[0].count, 7u);
}

// A program that reads no records makes its device with recording off; a context made before keeps
// recording, and one made after records nothing.
TEST_F(PipelineTest, ContextsMadeWithRecordsOffRecordNothing) {
    // Takes effect when a context is created: the fixture's context already exists and is not
    // affected, while the one made below is.
    Platform::D3D11::setContextsRecord(false);
    ID3D11Device* quietDevice = nullptr;
    ID3D11DeviceContext* quiet = nullptr;
    ASSERT_EQ(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                            D3D11_SDK_VERSION, nullptr, nullptr, &quietDevice, nullptr,
                                            &quiet),
              S_OK);
    // Both contexts get the same two calls, so any difference in their logs comes from the switch
    // alone.
    for (ID3D11DeviceContext* c : {context, quiet}) {
        c->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        c->Draw(3, 0);
    }
    EXPECT_EQ(context->draws().size(), 1u);
    // The topology call and the draw; the draw appears in both logs.
    EXPECT_EQ(context->calls().size(), 2u);
    EXPECT_TRUE(quiet->draws().empty());
    EXPECT_TRUE(quiet->calls().empty());
    EXPECT_EQ(quiet->topology(), D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST)
        << "the bound state is kept all the same";
    quiet->Release();
    quietDevice->Release();
}

TEST_F(PipelineTest, EachCreationCallHasItsOwnFailureSwitch) {
    // Made through the fixture's helper before a local variable named sampler hides it further
    // down.
    const D3D11_SAMPLER_DESC s = sampler(D3D11_FILTER_MIN_MAG_MIP_POINT);
    const D3D11_BUFFER_DESC b{16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    const std::uint8_t code[4] = {1, 2, 3, 4};
    // Each switch stays on once set, so sampler creation keeps failing for the rest of this test
    // while buffers can still be made.
    D::setCreationFails(D::Creation::SamplerState, true);
    ID3D11SamplerState* sampler = nullptr;
    EXPECT_EQ(device->CreateSamplerState(&s, &sampler), E_OUTOFMEMORY);
    EXPECT_EQ(sampler, nullptr);
    ID3D11Buffer* buffer = nullptr;
    ASSERT_EQ(device->CreateBuffer(&b, nullptr, &buffer), S_OK) << "other calls are not affected";
    buffer->Release();
    D::setCreationFails(D::Creation::VertexShader, true);
    ID3D11VertexShader* vs = nullptr;
    EXPECT_EQ(device->CreateVertexShader(code, sizeof code, nullptr, &vs), E_OUTOFMEMORY);
    EXPECT_EQ(vs, nullptr);
    // An attempt that was made to fail is counted as well.
    EXPECT_EQ(D::creationCount(D::Creation::SamplerState), 1);
    EXPECT_EQ(D::creationCount(D::Creation::VertexShader), 1);

    // Binding the null object a failed creation leaves is harmless.
    context->PSSetSamplers(0, 1, &sampler);
    context->VSSetShader(vs, nullptr, 0);
    context->Draw(3, 0);
    // Unlike the creation calls, the draw after the null bindings still yields a record, with no
    // vertex shader in it.
    EXPECT_EQ(context->draws().back().state.vertexShader, nullptr);
}

TEST_F(PipelineTest, ShadersKeepTheirByteCodeAndLayoutsTheirElements) {
    // Arbitrary bytes are enough: the shader is created from them and hands them back unchanged.
    const std::uint8_t code[5] = {9, 8, 7, 6, 5};
    ID3D11VertexShader* vs = nullptr;
    ASSERT_EQ(device->CreateVertexShader(code, sizeof code, nullptr, &vs), S_OK);
    EXPECT_EQ(vs->bytecode(), std::vector<std::uint8_t>(code, code + 5));
    std::string name = "TEXCOORD";
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {name.c_str(), 1, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    ID3D11InputLayout* layout = nullptr;
    ASSERT_EQ(device->CreateInputLayout(elements, 2, code, sizeof code, &layout), S_OK);
    // Alters the string behind the second element's name after the layout was made. The layout
    // must have its own copy to still say TEXCOORD.
    name = "CHANGED";
    ASSERT_EQ(layout->elements().size(), 2u);
    EXPECT_EQ(layout->elements()[1].semanticName, "TEXCOORD");
    // The position takes three 4-byte floats, so the texture coordinates start at byte 12.
    EXPECT_EQ(layout->elements()[1].desc.AlignedByteOffset, 12u);
    ID3D11InputLayout* refused = nullptr;
    // A layout is matched against a shader's input signature, so Direct3D refuses to make one
    // without byte code.
    EXPECT_EQ(device->CreateInputLayout(elements, 2, nullptr, 0, &refused), E_INVALIDARG);
    layout->Release();
    vs->Release();
}

TEST_F(PipelineTest, BoundViewsAreReadBackWithAReferenceEachAndNullWhereNoneIs) {
    const D3D11_TEXTURE2D_DESC desc{
        4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE,
        0, 0};
    ID3D11Texture2D* texture = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), S_OK);
    ID3D11ShaderResourceView* view = nullptr;
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &view), S_OK);
    context->PSSetShaderResources(2, 1, &view);
    context->VSSetShaderResources(0, 1, &view);

    ID3D11ShaderResourceView* read[3] = {};
    // Reads slots 1 to 3, so the view bound in slot 2 lands in read[1], with the empty slots on
    // either side coming back as null.
    context->PSGetShaderResources(1, 3, read);
    EXPECT_EQ(read[0], nullptr);
    EXPECT_EQ(read[1], view);
    EXPECT_EQ(read[2], nullptr);
    // Reading a slot adds a reference that the caller must give back; without this release the
    // leak check in TearDown would fail.
    read[1]->Release();
    context->VSGetShaderResources(0, 1, read);
    EXPECT_EQ(read[0], view);
    read[0]->Release();
    // Past the last slot: nothing.
    context->PSGetShaderResources(D3D11_STANDIN_SHADER_RESOURCE_SLOT_COUNT - 1, 2, read);
    // Both entries still held the view's address from the earlier reads, so null shows that each
    // was overwritten: the first for the empty last slot, the second for the position beyond it.
    EXPECT_EQ(read[0], nullptr);
    EXPECT_EQ(read[1], nullptr);

    // The context's own references outlive the caller's: unbinding releases the last of them.
    ID3D11ShaderResourceView* none = nullptr;
    context->PSSetShaderResources(2, 1, &none);
    // Each stage has its own slots and its own reference, so the view must be unbound from both.
    context->VSSetShaderResources(0, 1, &none);
    view->Release();
    texture->Release();
}

} // namespace
