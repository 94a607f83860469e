// Chat-log colours as 0xBBGGRR values, named once for every writer.
#pragma once

#include <QColor>
#include <QtGlobal>

namespace colour {
constexpr quint32 Red = 0x254FF3;
constexpr quint32 Yellow = 0x1BD9E9;
constexpr quint32 Green = 0x05E26F;
constexpr quint32 LightGrey = 0xE0E0E0;
constexpr quint32 Blue = 0xED9A50;
constexpr quint32 Cyan = 0xFFFF00;
constexpr quint32 Magenta = 0xFF00FF;
constexpr quint32 PureBlue = 0xFF0000;
// Pure blue is hard to read on the log's black; lines meant in pure blue use this one.
constexpr quint32 LightBlue = 0xFF8040;
constexpr quint32 PureRed = 0x0000FF;
constexpr quint32 White = 0xFFFFFF;
// Time stamps: a grey that reads on black and stays behind the text.
constexpr quint32 Stamp = 0x999999;

// The chat log stores blue in the high byte and red in the low byte.
inline QColor ToQColor(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
inline quint32 FromQColor(const QColor& c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}
} // namespace colour
