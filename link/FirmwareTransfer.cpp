/*
 * Sends a firmware image to the board over UDP, one acknowledged packet at a time. UpdateFirmware
 * loads and bounds-checks the file, hashes it, then sends FwBegin, the blocks and FwFinish through
 * FirmwareExchange, which resends until the matching acknowledgement arrives or the attempts run
 * out. The status in each acknowledgement steers the transfer: go on, jump to another offset, or
 * stop with a text in errorText. Sequence numbers come from a range reserved up front, and the
 * packets travel on a socket opened for this transfer alone.
 */
#include "link/FirmwareTransfer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "link/ControllerClient.h"
#include "platform/Md5.h"

// Both bounds are inclusive. The upper one keeps an accepted size within 32 bits, which the
// narrowing casts in UpdateFirmware rely on.
bool FirmwareSizeAccepted(std::uint64_t size) {
    return size >= kFirmwareMinImageSize && size <= kFirmwareMaxImageSize;
}

const char* FirmwareRefusalText(std::uint8_t reason) {
    switch (reason) {
        case 1:
            return "la maquina no esta parada";
        case 2:
            return "la antorcha esta encendida";
        case 3:
            return "el controlador todavia tiene trabajo en cola";
        case 4:
            return "hay una alarma activa (seta o final de carrera)";
        case 5:
            return "el tamano de la imagen no es valido";
        case 6:
            return "el controlador no pudo preparar la particion";
        default:
            return "motivo desconocido";
    }
}

int FirmwareProgressPercent(std::uint64_t offset, std::uint64_t size) {
    if (size == 0) return 100;
    // 960 of 4096 bytes gives 23.4, reported as 23.
    const double percent = static_cast<double>(offset) * 100.0 / static_cast<double>(size);
    return percent >= 100.0 ? 100 : static_cast<int>(percent);
}

std::uint32_t FirmwareSequenceCount(std::uint64_t size) {
    // Rounds up to whole blocks, then adds the opening and closing packets: 4096 bytes give 5055 /
    // 960 = 5 blocks, so 7 numbers.
    return static_cast<std::uint32_t>((size + kFwMaxBlockBytes - 1) / kFwMaxBlockBytes + 2);
}

namespace {

// The whole file, or a failure text.
bool ReadImage(const std::string& path, std::vector<std::uint8_t>& image, std::string& errorText) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        errorText = "no se puede abrir el fichero de firmware";
        return false;
    }
    // Stays -1 when the seek fails, and ftell also returns -1 on failure; the test below refuses
    // it before the cast could turn it into a huge unsigned size.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || !FirmwareSizeAccepted(static_cast<std::uint64_t>(size))) {
        std::fclose(file);
        errorText = "el fichero no parece una imagen de firmware valida (tamano fuera de rango)";
        return false;
    }
    image.resize(static_cast<std::size_t>(size));
    std::rewind(file);
    const std::size_t got = std::fread(image.data(), 1, image.size(), file);
    std::fclose(file);
    // A file cut short since it was measured ends here too, so a partly filled image is not sent.
    if (got < image.size()) {
        errorText = "error leyendo el fichero de firmware";
        return false;
    }
    return true;
}

}  // namespace

// True means the packet was acknowledged, whatever the status says; the caller judges the status.
// Each attempt sends the same bytes with the same sequenceId, so a late answer to an earlier send
// still counts. With no answer the call blocks for up to attempts * waitsPerAttempt waits, and
// ackOut keeps its old content.
bool ControllerClient::FirmwareExchange(UdpSocket& transferSocket, std::uint32_t ip, std::uint16_t port,
                                        const std::uint8_t* packet, std::size_t length,
                                        std::uint32_t sequenceId, FwAck& ackOut, int attempts) {
    std::array<std::uint8_t, 128> buffer{};
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // A failed send uses up an attempt and skips its waits.
        if (!transferSocket.SendTo(ip, port, packet, length)) continue;
        // Every wait counts, also one cut short by a datagram that is not the acknowledgement.
        for (int wait = 0; wait < firmwareWaits.waitsPerAttempt; ++wait) {
            std::size_t got = 0;
            std::uint32_t fromIp = 0;
            std::uint16_t fromPort = 0;
            const auto result = transferSocket.Receive(buffer.data(), buffer.size(), got, fromIp, fromPort,
                                                       firmwareWaits.waitMs);
            if (result != UdpSocket::RecvResult::Data) continue;
            FwAck ack;
            if (fromIp != ip || fromPort != port || !DecodeFwAck(buffer.data(), got, ack)) continue;
            // Comparing the sequence number rejects a delayed acknowledgement of an earlier
            // packet, which would otherwise confirm a block the board has not answered for.
            if (ack.header.magic != kPacketMagic || ack.header.type != TypeCode(PacketType::FwAck) ||
                ack.header.sequenceId != sequenceId) {
                continue;
            }
            ackOut = ack;
            return true;
        }
    }
    return false;
}

// Blocks until the transfer ends. Each false return leaves a text in errorText, and true comes
// only after the board answers FwFinish with kFwAckInstalled.
bool ControllerClient::UpdateFirmware(const std::string& path, const FirmwareProgress& progress,
                                      std::string& errorText) {
    errorText.clear();
    std::vector<std::uint8_t> image;
    if (!ReadImage(path, image, errorText)) return false;
    const std::size_t size = image.size();

    FwBeginCommand begin;
    begin.imageSize = static_cast<std::uint32_t>(size);
    // The digest travels in FwBegin, so it must be ready before the first packet.
    if (!ComputeMd5(image.data(), size, begin.md5)) {
        errorText = "no se pudo calcular el MD5 de la imagen";
        return false;
    }

    // The board's address, read once; a closed link has none to send to.
    const std::uint32_t ip = BoardIp();
    const std::uint16_t port = BoardPort();
    if (!IsOpen() || ip == 0 || port == 0) {
        errorText = "el controlador no responde a la peticion de actualizacion";
        return false;
    }
    UdpSocket transfer;  // closed on every way out
    if (!transfer.Open()) {
        errorText = "no se pudo abrir el socket para la actualizacion";
        return false;
    }

    // Reserved in one call, so the numbers stay consecutive even if other packets take some
    // meanwhile. Blocks repeated after a resume can exhaust the range; the lambda then fetches one
    // number at a time.
    const std::uint32_t count = FirmwareSequenceCount(size);
    FirmwareSequence sequence(TakeSequenceIds(count), count,
                              [this](std::uint32_t n) { return TakeSequenceIds(n); });

    FwAck ack;
    std::uint32_t seq = sequence.Next();
    const auto beginPacket = EncodeFwBegin(seq, begin);
    if (!FirmwareExchange(transfer, ip, port, beginPacket.data(), beginPacket.size(), seq, ack,
                          kFirmwareAttempts)) {
        errorText = "el controlador no responde a la peticion de actualizacion";
        return false;
    }
    if (ack.status != kFwAckOk) {
        errorText =
            std::string("el controlador ha rechazado la actualizacion: ") + FirmwareRefusalText(ack.reason);
        return false;
    }

    FwBlockBuffer block{};
    std::size_t offset = 0;
    while (offset < size) {
        // The last block may be shorter: 4096 bytes go out as four blocks of 960 and one of 256.
        const std::size_t n = std::min(kFwMaxBlockBytes, size - offset);
        seq = sequence.Next();
        const std::size_t length =
            EncodeFwBlock(seq, static_cast<std::uint32_t>(offset), image.data() + offset, n, block);
        if (!FirmwareExchange(transfer, ip, port, block.data(), length, seq, ack, kFirmwareAttempts)) {
            errorText = "se ha cortado la comunicacion durante la actualizacion";
            return false;
        }
        // The offset moves only once the block is acknowledged.
        if (ack.status == kFwAckOk) {
            offset += n;
        } else if (ack.status == kFwAckResumeAt) {
            // The board chooses where to continue, backwards or forwards. An offset at or past the
            // image size ends the loop, and FwFinish goes out next.
            offset = ack.offset;
        } else {
            errorText = "el controlador ha rechazado un bloque de la imagen";
            return false;
        }
        // Called after each answered block, the last one included; returning false cancels the
        // transfer. An empty function means no reporting and no way to cancel.
        if (progress && !progress(FirmwareProgressPercent(offset, size), kFwTextSending)) {
            seq = sequence.Next();
            const auto abort = EncodeSimpleCommand(PacketType::FwAbort, seq);
            FwAck ignored;
            // The result is dropped because the transfer counts as cancelled with or without an
            // answer; fewer attempts keep the wait short.
            FirmwareExchange(transfer, ip, port, abort.data(), abort.size(), seq, ignored,
                             kFirmwareAbortAttempts);
            errorText = "actualizacion cancelada";
            return false;
        }
    }

    seq = sequence.Next();
    const auto finish = EncodeSimpleCommand(PacketType::FwFinish, seq);
    if (!FirmwareExchange(transfer, ip, port, finish.data(), finish.size(), seq, ack, kFirmwareAttempts)) {
        errorText = "no hay confirmacion final del controlador";
        return false;
    }
    if (ack.status == kFwAckBadImage) {
        errorText = "la imagen no ha pasado la verificacion: el controlador sigue con la anterior";
        return false;
    }
    // Only kFwAckInstalled counts as success here; even kFwAckOk, enough for FwBegin and the
    // blocks, is a failure at this step.
    if (ack.status != kFwAckInstalled) {
        errorText = "el cierre de la actualizacion ha fallado en el controlador";
        return false;
    }
    // The return value is ignored, as there is nothing left to cancel.
    if (progress) progress(100, kFwTextVerified);
    return true;
}
