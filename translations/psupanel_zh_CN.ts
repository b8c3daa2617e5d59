<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>PanelText</name>
    <message>
        <source>Device lost: %1</source>
        <translation>设备丢失: %1</translation>
    </message>
    <message>
        <source>Device back: %1</source>
        <translation>设备已恢复: %1</translation>
    </message>
    <message>
        <source>Not saved to slot %1</source>
        <translation>未保存到存储位 %1</translation>
    </message>
    <message>
        <source>Remaining %1 seconds!</source>
        <translation>剩余 %1 秒!</translation>
    </message>
    <message>
        <source>%1 is not a number</source>
        <translation>%1 不是数值</translation>
    </message>
    <message>
        <source>%1 %2 is below 0 %2</source>
        <translation>%1 %2 低于 0 %2</translation>
    </message>
    <message>
        <source>%1 %2 is beyond %3 %2</source>
        <translation>%1 %2 超出 %3 %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid floating point value.</source>
        <translation>“%1”不是有效的浮点数。</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value.</source>
        <translation>“%1”不是有效的整数。</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>关</translation>
    </message>
    <message>
        <source>Please Config RS232 COM!</source>
        <translation>请配置 RS232 串口!</translation>
    </message>
    <message>
        <source>Please Link...</source>
        <translation>请连接...</translation>
    </message>
    <message>
        <source>Not linked</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>Not sent</source>
        <translation>未发送</translation>
    </message>
    <message>
        <source>Output kept off: a setpoint change was not sent</source>
        <translation>输出保持关闭: 设定值的更改未发送</translation>
    </message>
    <message>
        <source>Mode not changed</source>
        <translation>模式未更改</translation>
    </message>
    <message>
        <source>Mode changed again meanwhile</source>
        <translation>模式其间又已更改</translation>
    </message>
    <message>
        <source>Poll cycle incomplete: polling restarted</source>
        <translation>轮询周期未完成: 已重新开始轮询</translation>
    </message>
    <message>
        <source>Output off at the supply</source>
        <translation>电源端已关闭输出</translation>
    </message>
    <message>
        <source>Multi-Output Programmable Linear DC power supply</source>
        <translation>多路输出可编程线性直流电源</translation>
    </message>
    <message>
        <source>TRACK 出错重发!</source>
        <translation>TRACK 出错重发!</translation>
    </message>
    <message>
        <source>输出 出错</source>
        <translation>输出 出错</translation>
    </message>
    <message>
        <source>No number entered</source>
        <translation>未输入数值</translation>
    </message>
    <message>
        <source>Supply value not known</source>
        <translation>电源的值未知</translation>
    </message>
    <message>
        <source>Please press Enter key!</source>
        <translation>请按回车键!</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>开</translation>
    </message>
    <message>
        <source>发送失败 !</source>
        <translation>发送失败 !</translation>
    </message>
    <message>
        <source>Program: step %1 of %2, pass %3 of %4, %5 left</source>
        <translation>程序: 第 %1/%2 步, 第 %3/%4 遍, 剩余 %5</translation>
    </message>
    <message>
        <source>Program: step %1 of %2, pass %3, until stopped</source>
        <translation>程序: 第 %1/%2 步, 第 %3 遍, 直到停止</translation>
    </message>
    <message>
        <source>Program: step %1 of %2, %3 left</source>
        <translation>程序: 第 %1/%2 步, 剩余 %3</translation>
    </message>
    <message>
        <source>%1; output not switched off: %2</source>
        <translation>%1; 输出未关闭: %2</translation>
    </message>
    <message>
        <source>Program not started: %1</source>
        <translation>程序未启动: %1</translation>
    </message>
    <message>
        <source>Program not resumed: %1</source>
        <translation>程序未继续: %1</translation>
    </message>
    <message>
        <source>Program stopped: %1</source>
        <translation>程序已停止: %1</translation>
    </message>
    <message>
        <source>%1, step %2 of %3</source>
        <translation>%1, 第 %2/%3 步</translation>
    </message>
    <message>
        <source>step %1 refused: %2</source>
        <translation>第 %1 步被拒绝: %2</translation>
    </message>
    <message>
        <source>step %1 %2</source>
        <translation>第 %1 步 %2</translation>
    </message>
    <message>
        <source>Row %1: %2</source>
        <translation>第 %1 行: %2</translation>
    </message>
    <message>
        <source>%1 voltage is not set in %2 mode</source>
        <translation>%2模式下不设置 %1 电压</translation>
    </message>
    <message>
        <source>%1 current is not set in %2 mode</source>
        <translation>%2模式下不设置 %1 电流</translation>
    </message>
    <message>
        <source>duration &quot;%1&quot; is not a number of seconds</source>
        <translation>持续时间“%1”不是秒数</translation>
    </message>
    <message>
        <source>output &quot;%1&quot; is not on, off or blank</source>
        <translation>输出“%1”不是 on、off 或空白</translation>
    </message>
    <message>
        <source>CH%1 voltage &quot;%2&quot; is not a number</source>
        <translation>CH%1 电压“%2”不是数值</translation>
    </message>
    <message>
        <source>CH%1 current &quot;%2&quot; is not a number</source>
        <translation>CH%1 电流“%2”不是数值</translation>
    </message>
    <message>
        <source>Not a program: no column is called &quot;%1&quot;</source>
        <translation>不是程序: 没有名为“%1”的列</translation>
    </message>
    <message>
        <source>Not a program: column %1 twice</source>
        <translation>不是程序: 列 %1 出现两次</translation>
    </message>
    <message>
        <source>%1 cells, the header has %2</source>
        <translation>%1 个单元格, 表头有 %2 个</translation>
    </message>
    <message>
        <source>A ramp has at most %1 steps</source>
        <translation>斜坡最多 %1 步</translation>
    </message>
    <message>
        <source>CH%1 current above %2 A</source>
        <translation>CH%1 电流高于 %2 A</translation>
    </message>
    <message>
        <source>CH%1 current below %2 A</source>
        <translation>CH%1 电流低于 %2 A</translation>
    </message>
    <message>
        <source>CH%1 voltage above %2 V</source>
        <translation>CH%1 电压高于 %2 V</translation>
    </message>
    <message>
        <source>CH%1 voltage below %2 V</source>
        <translation>CH%1 电压低于 %2 V</translation>
    </message>
    <message>
        <source>CH%1 power above %2 W</source>
        <translation>CH%1 功率高于 %2 W</translation>
    </message>
    <message>
        <source>CH%1 charge reached %2 Ah</source>
        <translation>CH%1 电荷量达到 %2 Ah</translation>
    </message>
    <message>
        <source>CH%1 energy reached %2 Wh</source>
        <translation>CH%1 能量达到 %2 Wh</translation>
    </message>
    <message>
        <source>CH%1 time on reached %2 s</source>
        <translation>CH%1 输出时间达到 %2 s</translation>
    </message>
    <message>
        <source>Stopped: %1</source>
        <translation>已停止: %1</translation>
    </message>
    <message>
        <source>CH%1 current %2 A above %3 A for %4 sample, %5</source>
        <translation>CH%1 电流 %2 A 高于 %3 A, 连续 %4 个样本, %5</translation>
    </message>
    <message>
        <source>CH%1 current %2 A above %3 A for %4 samples, %5</source>
        <translation>CH%1 电流 %2 A 高于 %3 A, 连续 %4 个样本, %5</translation>
    </message>
    <message>
        <source>CH%1 current %2 A below %3 A for %4 sample, %5</source>
        <translation>CH%1 电流 %2 A 低于 %3 A, 连续 %4 个样本, %5</translation>
    </message>
    <message>
        <source>CH%1 current %2 A below %3 A for %4 samples, %5</source>
        <translation>CH%1 电流 %2 A 低于 %3 A, 连续 %4 个样本, %5</translation>
    </message>
    <message>
        <source>CH%1 voltage %2 V above %3 V for %4 sample, %5</source>
        <translation>CH%1 电压 %2 V 高于 %3 V, 连续 %4 个样本, %5</translation>
    </message>
    <message>
        <source>CH%1 voltage %2 V above %3 V for %4 samples, %5</source>
        <translation>CH%1 电压 %2 V 高于 %3 V, 连续 %4 个样本, %5</translation>
    </message>
    <message>
        <source>CH%1 voltage %2 V below %3 V for %4 sample, %5</source>
        <translation>CH%1 电压 %2 V 低于 %3 V, 连续 %4 个样本, %5</translation>
    </message>
    <message>
        <source>CH%1 voltage %2 V below %3 V for %4 samples, %5</source>
        <translation>CH%1 电压 %2 V 低于 %3 V, 连续 %4 个样本, %5</translation>
    </message>
    <message>
        <source>CH%1 power %2 W above %3 W for %4 sample, %5</source>
        <translation>CH%1 功率 %2 W 高于 %3 W, 连续 %4 个样本, %5</translation>
    </message>
    <message>
        <source>CH%1 power %2 W above %3 W for %4 samples, %5</source>
        <translation>CH%1 功率 %2 W 高于 %3 W, 连续 %4 个样本, %5</translation>
    </message>
    <message>
        <source>CH%1 charge %2 Ah reached %3 Ah for %4 sample, %5</source>
        <translation>CH%1 电荷量 %2 Ah 达到 %3 Ah, 连续 %4 个样本, %5</translation>
    </message>
    <message>
        <source>CH%1 charge %2 Ah reached %3 Ah for %4 samples, %5</source>
        <translation>CH%1 电荷量 %2 Ah 达到 %3 Ah, 连续 %4 个样本, %5</translation>
    </message>
    <message>
        <source>CH%1 energy %2 Wh reached %3 Wh for %4 sample, %5</source>
        <translation>CH%1 能量 %2 Wh 达到 %3 Wh, 连续 %4 个样本, %5</translation>
    </message>
    <message>
        <source>CH%1 energy %2 Wh reached %3 Wh for %4 samples, %5</source>
        <translation>CH%1 能量 %2 Wh 达到 %3 Wh, 连续 %4 个样本, %5</translation>
    </message>
    <message>
        <source>CH%1 time on %2 s reached %3 s for %4 sample, %5</source>
        <translation>CH%1 输出时间 %2 s 达到 %3 s, 连续 %4 个样本, %5</translation>
    </message>
    <message>
        <source>CH%1 time on %2 s reached %3 s for %4 samples, %5</source>
        <translation>CH%1 输出时间 %2 s 达到 %3 s, 连续 %4 个样本, %5</translation>
    </message>
    <message>
        <source>no duration</source>
        <translation>没有持续时间</translation>
    </message>
    <message>
        <source>Not a program: the file is empty</source>
        <translation>不是程序: 文件为空</translation>
    </message>
    <message>
        <source>Not a program: no duration_s column</source>
        <translation>不是程序: 没有 duration_s 列</translation>
    </message>
    <message>
        <source>Program paused: manual change</source>
        <translation>程序已暂停: 手动更改</translation>
    </message>
    <message>
        <source>device lost, nothing more is sent</source>
        <translation>设备丢失, 不再发送</translation>
    </message>
    <message>
        <source>the supply does not answer, nothing more is sent</source>
        <translation>电源无应答, 不再发送</translation>
    </message>
    <message>
        <source>the panel is closing</source>
        <translation>面板正在关闭</translation>
    </message>
    <message>
        <source>not linked, nothing more is sent</source>
        <translation>未连接, 不再发送</translation>
    </message>
    <message>
        <source>Program not started: a program is running</source>
        <translation>程序未启动: 程序正在运行</translation>
    </message>
    <message>
        <source>the repeat count is below 0</source>
        <translation>重复次数小于 0</translation>
    </message>
    <message>
        <source>Program paused</source>
        <translation>程序已暂停</translation>
    </message>
    <message>
        <source>Program stopped</source>
        <translation>程序已停止</translation>
    </message>
    <message>
        <source>Program stopped: the panel is closing</source>
        <translation>程序已停止: 面板正在关闭</translation>
    </message>
    <message>
        <source>Program ended</source>
        <translation>程序已结束</translation>
    </message>
    <message>
        <source>step abandoned</source>
        <translation>该步已放弃</translation>
    </message>
    <message>
        <source>No such channel</source>
        <translation>没有该通道</translation>
    </message>
    <message>
        <source>Dwell below 1 s</source>
        <translation>停留时间小于 1 s</translation>
    </message>
    <message>
        <source>Give either the number of steps or the step size</source>
        <translation>请给出步数或步长</translation>
    </message>
    <message>
        <source>A ramp needs at least 2 steps</source>
        <translation>斜坡至少需要 2 步</translation>
    </message>
    <message>
        <source>The step size must be above 0</source>
        <translation>步长必须大于 0</translation>
    </message>
    <message>
        <source>parallel</source>
        <translation>并联</translation>
    </message>
    <message>
        <source>series</source>
        <translation>串联</translation>
    </message>
    <message>
        <source>Duration below 1 s</source>
        <translation>持续时间小于 1 s</translation>
    </message>
    <message>
        <source>The program has no steps</source>
        <translation>程序没有步骤</translation>
    </message>
    <message>
        <source>Not a program: the file is larger than 1 MiB</source>
        <translation>不是程序: 文件大于 1 MiB</translation>
    </message>
    <message>
        <source>Not a program: more than 10000 rows</source>
        <translation>不是程序: 超过 10000 行</translation>
    </message>
    <message>
        <source>the panel is busy; try again once it is done</source>
        <translation>面板正忙; 请在完成后重试</translation>
    </message>
    <message>
        <source>Dwell above 7 days</source>
        <translation>停留时间超过 7 天</translation>
    </message>
    <message>
        <source>Duration above 7 days</source>
        <translation>持续时间超过 7 天</translation>
    </message>
    <message>
        <source>Warning: %1</source>
        <translation>警告: %1</translation>
    </message>
    <message>
        <source>%1: no reading for %2 samples, %3</source>
        <translation>%1: 连续 %2 个样本无读数, %3</translation>
    </message>
</context>
<context>
    <name>ProgramRows</name>
    <message>
        <source>on</source>
        <translation>开</translation>
    </message>
    <message>
        <source>off</source>
        <translation>关</translation>
    </message>
    <message>
        <source>unchanged</source>
        <translation>不变</translation>
    </message>
    <message>
        <source>CH%1 voltage &quot;%2&quot; is not a number</source>
        <translation>CH%1 电压“%2”不是数值</translation>
    </message>
    <message>
        <source>CH%1 current &quot;%2&quot; is not a number</source>
        <translation>CH%1 电流“%2”不是数值</translation>
    </message>
    <message>
        <source>no duration</source>
        <translation>没有持续时间</translation>
    </message>
    <message>
        <source>duration &quot;%1&quot; is not a number of seconds</source>
        <translation>持续时间“%1”不是秒数</translation>
    </message>
</context>
<context>
    <name>RuleEntries</name>
    <message>
        <source>current above</source>
        <translation>电流高于</translation>
    </message>
    <message>
        <source>current below</source>
        <translation>电流低于</translation>
    </message>
    <message>
        <source>voltage above</source>
        <translation>电压高于</translation>
    </message>
    <message>
        <source>voltage below</source>
        <translation>电压低于</translation>
    </message>
    <message>
        <source>power above</source>
        <translation>功率高于</translation>
    </message>
    <message>
        <source>charge reached (Ah)</source>
        <translation>电荷量达到 (Ah)</translation>
    </message>
    <message>
        <source>energy reached (Wh)</source>
        <translation>能量达到 (Wh)</translation>
    </message>
    <message>
        <source>time on (s)</source>
        <translation>开启时间 (s)</translation>
    </message>
    <message>
        <source>no value</source>
        <translation>没有值</translation>
    </message>
    <message>
        <source>the value &quot;%1&quot; is not a number</source>
        <translation>值“%1”不是数值</translation>
    </message>
    <message>
        <source>the value %1 is negative</source>
        <translation>值 %1 为负</translation>
    </message>
    <message>
        <source>the samples &quot;%1&quot; are not a whole number</source>
        <translation>采样数“%1”不是整数</translation>
    </message>
    <message>
        <source>the samples must be at least 1, not %1</source>
        <translation>采样数至少为 1, 而不是 %1</translation>
    </message>
    <message>
        <source>Row %1: </source>
        <translation>第 %1 行: </translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Warn</source>
        <translation>警告</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Toolbar</source>
        <translation>工具栏</translation>
    </message>
    <message>
        <source>√Toolbar</source>
        <translation>√工具栏</translation>
    </message>
    <message>
        <source>Status Bar</source>
        <translation>状态栏</translation>
    </message>
    <message>
        <source>√Status Bar</source>
        <translation>√状态栏</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>Start log…</source>
        <translation>开始记录…</translation>
    </message>
    <message>
        <source>Stop log</source>
        <translation>停止记录</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>退出(&amp;X)</translation>
    </message>
    <message>
        <source>&amp;Interface</source>
        <translation>接口(&amp;I)</translation>
    </message>
    <message>
        <source>Series</source>
        <translation>型号系列</translation>
    </message>
    <message>
        <source>Remote control…</source>
        <translation>远程控制…</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>视图(&amp;V)</translation>
    </message>
    <message>
        <source>Trend</source>
        <translation>趋势</translation>
    </message>
    <message>
        <source>Program…</source>
        <translation>程序…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Voltage</source>
        <translation>电压</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>电流</translation>
    </message>
    <message>
        <source>SET</source>
        <translation>设定</translation>
    </message>
    <message>
        <source>OutMode</source>
        <translation>输出模式</translation>
    </message>
    <message>
        <source>CHANNEL1</source>
        <translation>通道1</translation>
    </message>
    <message>
        <source>CHANNEL2</source>
        <translation>通道2</translation>
    </message>
    <message>
        <source>步进0.001</source>
        <translation>步进0.001</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>输出</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>存储</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Recall</source>
        <translation>调用</translation>
    </message>
    <message>
        <source>voltage</source>
        <translation>电压</translation>
    </message>
    <message>
        <source>volts</source>
        <translation>伏特</translation>
    </message>
    <message>
        <source>current</source>
        <translation>电流</translation>
    </message>
    <message>
        <source>amperes</source>
        <translation>安培</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>菜单</translation>
    </message>
    <message>
        <source>Front panel</source>
        <translation>前面板</translation>
    </message>
    <message>
        <source>More tools</source>
        <translation>更多工具</translation>
    </message>
    <message>
        <source>Link to the supply</source>
        <translation>连接电源</translation>
    </message>
    <message>
        <source>Reads the supply&apos;s settings and state</source>
        <translation>读取电源的设置和状态</translation>
    </message>
    <message>
        <source>Serial port</source>
        <translation>串口</translation>
    </message>
    <message>
        <source>Chooses and opens the serial port</source>
        <translation>选择并打开串口</translation>
    </message>
    <message>
        <source>Independent output mode</source>
        <translation>独立输出模式</translation>
    </message>
    <message>
        <source>Parallel output mode</source>
        <translation>并联输出模式</translation>
    </message>
    <message>
        <source>Series tracking output mode</source>
        <translation>串联跟踪输出模式</translation>
    </message>
    <message>
        <source>Channel %1 measured %2</source>
        <translation>通道 %1 测得%2</translation>
    </message>
    <message>
        <source>In %1, as the supply last reported it</source>
        <translation>单位为%1, 为电源最近报告的值</translation>
    </message>
    <message>
        <source>Channel %1 %2 setpoint</source>
        <translation>通道 %1 %2设定值</translation>
    </message>
    <message>
        <source>In %1; type a value and press Enter</source>
        <translation>单位为%1; 输入数值并按回车</translation>
    </message>
    <message>
        <source>Channel %1 %2 spinner</source>
        <translation>通道 %1 %2微调</translation>
    </message>
    <message>
        <source>Increase channel %1 %2</source>
        <translation>增大通道 %1 %2</translation>
    </message>
    <message>
        <source>Decrease channel %1 %2</source>
        <translation>减小通道 %1 %2</translation>
    </message>
    <message>
        <source>Switches the output on or off; the caption shows its state</source>
        <translation>打开或关闭输出; 按钮文字显示其状态</translation>
    </message>
    <message>
        <source>Save to a memory slot</source>
        <translation>保存到存储位</translation>
    </message>
    <message>
        <source>Recall a memory slot</source>
        <translation>调用存储位</translation>
    </message>
    <message>
        <source>Connection status</source>
        <translation>连接状态</translation>
    </message>
    <message>
        <source>Output mode status</source>
        <translation>输出模式状态</translation>
    </message>
    <message>
        <source>Entry status</source>
        <translation>输入状态</translation>
    </message>
    <message>
        <source>Output switch: </source>
        <translation>输出开关: </translation>
    </message>
    <message>
        <source>Not current: last reported %1 s ago. %2</source>
        <translation>非当前值: 最近报告于 %1 秒前。%2</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Control panel for dual-channel bench supplies</source>
        <translation>双通道台式电源控制面板</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Program icon</source>
        <translation>程序图标</translation>
    </message>
</context>
<context>
    <name>TForm3</name>
    <message>
        <source>Ports</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>Data Bits:8 Bits</source>
        <translation>数据位:8 位</translation>
    </message>
    <message>
        <source>Partity Bit:None</source>
        <translation>校验位:无</translation>
    </message>
    <message>
        <source>Stop Bit:1 Bit</source>
        <translation>停止位:1 位</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Config RS232</source>
        <translation>配置 RS232</translation>
    </message>
    <message>
        <source>Serial port</source>
        <translation>串口</translation>
    </message>
    <message>
        <source>The port name to open</source>
        <translation>要打开的端口名</translation>
    </message>
    <message>
        <source>The device the chosen port name opens</source>
        <translation>所选端口名打开的设备</translation>
    </message>
    <message>
        <source>Opens the chosen port</source>
        <translation>打开所选端口</translation>
    </message>
</context>
<context>
    <name>TMeasurements</name>
    <message>
        <source>Log</source>
        <translation>记录</translation>
    </message>
    <message>
        <source>Start log…</source>
        <translation>开始记录…</translation>
    </message>
    <message>
        <source>The log stopped: cannot write</source>
        <translation>记录已停止: 无法写入</translation>
    </message>
    <message>
        <source>Cannot open the log</source>
        <translation>无法打开记录</translation>
    </message>
    <message>
        <source>Logging to %1: %2 %3</source>
        <translation>正在记录到 %1: %2 %3</translation>
    </message>
    <message>
        <source>row</source>
        <translation>行</translation>
    </message>
    <message>
        <source>rows</source>
        <translation>行</translation>
    </message>
    <message>
        <source>Not logging</source>
        <translation>未在记录</translation>
    </message>
</context>
<context>
    <name>TMessages</name>
    <message>
        <source>Operation TimerOut，Causes Reset Now!</source>
        <translation>操作超时，现在复位!</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>Ends the program</source>
        <translation>结束程序</translation>
    </message>
</context>
<context>
    <name>TProgramWindow</name>
    <message>
        <source>Program</source>
        <translation>程序</translation>
    </message>
    <message>
        <source>Duration (s)</source>
        <translation>持续时间 (s)</translation>
    </message>
    <message>
        <source>CH1 V</source>
        <translation>CH1 V</translation>
    </message>
    <message>
        <source>CH1 A</source>
        <translation>CH1 A</translation>
    </message>
    <message>
        <source>CH2 V</source>
        <translation>CH2 V</translation>
    </message>
    <message>
        <source>CH2 A</source>
        <translation>CH2 A</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>输出</translation>
    </message>
    <message>
        <source>Add row</source>
        <translation>添加行</translation>
    </message>
    <message>
        <source>Remove row</source>
        <translation>删除行</translation>
    </message>
    <message>
        <source>Ramp…</source>
        <translation>斜坡…</translation>
    </message>
    <message>
        <source>Open…</source>
        <translation>打开…</translation>
    </message>
    <message>
        <source>Save…</source>
        <translation>保存…</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>重复</translation>
    </message>
    <message>
        <source> times</source>
        <translation> 次</translation>
    </message>
    <message>
        <source>until stopped</source>
        <translation>直到停止</translation>
    </message>
    <message>
        <source>At the end:</source>
        <translation>结束时:</translation>
    </message>
    <message>
        <source>Output off</source>
        <translation>关闭输出</translation>
    </message>
    <message>
        <source>Leave as it is</source>
        <translation>保持原样</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Stop rules</source>
        <translation>停止规则</translation>
    </message>
    <message>
        <source>Open program…</source>
        <translation>打开程序…</translation>
    </message>
    <message>
        <source>Save program…</source>
        <translation>保存程序…</translation>
    </message>
    <message>
        <source>Step: %1 left</source>
        <translation>本步: 剩余 %1</translation>
    </message>
    <message>
        <source>Program: %1 left</source>
        <translation>程序: 剩余 %1</translation>
    </message>
    <message>
        <source>Program: until stopped</source>
        <translation>程序: 直到停止</translation>
    </message>
    <message>
        <source>Ramp not added: a program is running</source>
        <translation>未添加斜坡: 程序正在运行</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>无法读取 %1: %2</translation>
    </message>
    <message>
        <source>Not opened: a program is running</source>
        <translation>未打开: 程序正在运行</translation>
    </message>
    <message>
        <source>Not saved: %1</source>
        <translation>未保存: %1</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1: %2</translation>
    </message>
    <message>
        <source>Program not started: %1</source>
        <translation>程序未启动: %1</translation>
    </message>
</context>
<context>
    <name>TPrograms</name>
    <message>
        <source>Program</source>
        <translation>程序</translation>
    </message>
    <message>
        <source>A program is running. Stop it and close?</source>
        <translation>程序正在运行。停止并关闭?</translation>
    </message>
</context>
<context>
    <name>TProjectWindows</name>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Querying</source>
        <translation>查询</translation>
    </message>
    <message>
        <source>Do you Reset?</source>
        <translation>是否复位?</translation>
    </message>
</context>
<context>
    <name>TQuerying</name>
    <message>
        <source>Now querying initial values,please wait...</source>
        <translation>正在查询初始值, 请稍候...</translation>
    </message>
    <message>
        <source>Remaining 60 seconds!</source>
        <translation>剩余 60 秒!</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Querying</source>
        <translation>查询</translation>
    </message>
    <message>
        <source>Query progress</source>
        <translation>查询进度</translation>
    </message>
    <message>
        <source>Stops sending the queries</source>
        <translation>停止发送查询</translation>
    </message>
</context>
<context>
    <name>TRampDialog</name>
    <message>
        <source>Ramp</source>
        <translation>斜坡</translation>
    </message>
    <message>
        <source>Voltage</source>
        <translation>电压</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>电流</translation>
    </message>
    <message>
        <source>Number of steps</source>
        <translation>步数</translation>
    </message>
    <message>
        <source>Step size</source>
        <translation>步长</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>Setpoint</source>
        <translation>设定值</translation>
    </message>
    <message>
        <source>From</source>
        <translation>起始</translation>
    </message>
    <message>
        <source>To</source>
        <translation>终止</translation>
    </message>
    <message>
        <source>Dwell per step (s)</source>
        <translation>每步停留 (s)</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot; is not a number</source>
        <translation>%1“%2”不是数值</translation>
    </message>
    <message>
        <source>Dwell</source>
        <translation>停留</translation>
    </message>
</context>
<context>
    <name>TRemote</name>
    <message>
        <source>Remote: </source>
        <translation>远程: </translation>
    </message>
    <message>
        <source>, controlled by </source>
        <translation>, 控制方 </translation>
    </message>
    <message>
        <source>Cannot listen on %1: %2</source>
        <translation>无法在 %1 上监听: %2</translation>
    </message>
    <message>
        <source>, %1 lost control after %2 min of silence</source>
        <translation>, %1 静默 %2 分钟后失去控制</translation>
    </message>
</context>
<context>
    <name>TRemoteDialog</name>
    <message>
        <source>Listen for remote clients</source>
        <translation>监听远程客户端</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>This computer only</source>
        <translation>仅本机</translation>
    </message>
    <message>
        <source>The network</source>
        <translation>网络</translation>
    </message>
    <message>
        <source>Anyone who can reach this port over the network can drive the supply.</source>
        <translation>任何能经网络访问此端口的人都能操控电源。</translation>
    </message>
    <message>
        <source>Connected clients</source>
        <translation>已连接的客户端</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>断开</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Remote control</source>
        <translation>远程控制</translation>
    </message>
    <message>
        <source>Lets scripts drive the supply through a TCP socket</source>
        <translation>允许脚本通过 TCP 套接字操控电源</translation>
    </message>
    <message>
        <source>The TCP port remote clients connect to</source>
        <translation>远程客户端连接的 TCP 端口</translation>
    </message>
    <message>
        <source>Disconnects the client chosen in the list</source>
        <translation>断开列表中所选的客户端</translation>
    </message>
    <message>
        <source> (in control)</source>
        <translation> (控制中)</translation>
    </message>
</context>
<context>
    <name>TRulesPanel</name>
    <message>
        <source>Channel</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>Rule</source>
        <translation>规则</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>for N samples in a row</source>
        <translation>连续 N 次采样</translation>
    </message>
    <message>
        <source>Stop rules being edited</source>
        <translation>正在编辑的停止规则</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Arm</source>
        <translation>启用</translation>
    </message>
    <message>
        <source>Disarm</source>
        <translation>停用</translation>
    </message>
    <message>
        <source>Add a rule</source>
        <translation>添加规则</translation>
    </message>
    <message>
        <source>Remove the rule</source>
        <translation>删除规则</translation>
    </message>
    <message>
        <source>Arm the rules listed</source>
        <translation>启用列出的规则</translation>
    </message>
    <message>
        <source>Disarm every rule</source>
        <translation>停用所有规则</translation>
    </message>
    <message>
        <source>changed, not armed</source>
        <translation>已更改, 未启用</translation>
    </message>
    <message>
        <source>Acknowledge</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Acknowledge the stop</source>
        <translation>确认停止</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>复位</translation>
    </message>
    <message>
        <source>Reset the CH%1 counters</source>
        <translation>复位 CH%1 计数器</translation>
    </message>
    <message>
        <source>Rules act on the poll cycle&apos;s samples, about one every 2.9 s. They end a test; the supply&apos;s current limit stays the protection of the circuit.</source>
        <translation>规则作用于轮询周期的采样, 约每 2.9 秒一次。规则用于结束测试; 电路的保护仍是电源的电流限值。</translation>
    </message>
    <message>
        <source>Samples in a row</source>
        <translation>连续采样数</translation>
    </message>
    <message>
        <source>Not armed: </source>
        <translation>未启用: </translation>
    </message>
    <message>
        <source>Not armed: no rule listed</source>
        <translation>未启用: 没有列出规则</translation>
    </message>
    <message>
        <source>No rule armed</source>
        <translation>没有启用的规则</translation>
    </message>
    <message>
        <source>Armed: %1 %2</source>
        <translation>已启用: %1 %2</translation>
    </message>
    <message>
        <source>rule</source>
        <translation>条规则</translation>
    </message>
    <message>
        <source>rules</source>
        <translation>条规则</translation>
    </message>
    <message>
        <source>, %1 in a row</source>
        <translation>, 连续 %1 次</translation>
    </message>
    <message>
        <source>On missing readings</source>
        <translation>读数缺失时</translation>
    </message>
    <message>
        <source>, warns on missing readings</source>
        <translation>, 读数缺失时警告</translation>
    </message>
</context>
<context>
    <name>TSetpointKeyFilter</name>
    <message>
        <source>&amp;Undo</source>
        <translation>撤销(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>重做(&amp;R)</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>剪切(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>复制(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>粘贴(&amp;P)</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
</context>
<context>
    <name>TSlotDialog</name>
    <message>
        <source>Memory</source>
        <translation>存储</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Memory slot</source>
        <translation>存储位</translation>
    </message>
    <message>
        <source>1 to 4</source>
        <translation>1 到 4</translation>
    </message>
    <message>
        <source>Memory slot spinner</source>
        <translation>存储位微调</translation>
    </message>
    <message>
        <source>Next memory slot</source>
        <translation>下一个存储位</translation>
    </message>
    <message>
        <source>Previous memory slot</source>
        <translation>上一个存储位</translation>
    </message>
</context>
<context>
    <name>TTrendWindow</name>
    <message>
        <source>1 min</source>
        <translation>1 分钟</translation>
    </message>
    <message>
        <source>10 min</source>
        <translation>10 分钟</translation>
    </message>
    <message>
        <source>1 h</source>
        <translation>1 小时</translation>
    </message>
    <message>
        <source>all</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>V set</source>
        <translation>V 设定</translation>
    </message>
    <message>
        <source>A set</source>
        <translation>A 设定</translation>
    </message>
    <message>
        <source>CH1 V set</source>
        <translation>CH1 V 设定</translation>
    </message>
    <message>
        <source>CH1 A set</source>
        <translation>CH1 A 设定</translation>
    </message>
    <message>
        <source>CH2 V set</source>
        <translation>CH2 V 设定</translation>
    </message>
    <message>
        <source>CH2 A set</source>
        <translation>CH2 A 设定</translation>
    </message>
    <message>
        <source>Trend</source>
        <translation>趋势</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Save image…</source>
        <translation>保存图像…</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>导出 CSV…</translation>
    </message>
    <message>
        <source>Time span</source>
        <translation>时间跨度</translation>
    </message>
    <message>
        <source>Span</source>
        <translation>跨度</translation>
    </message>
    <message>
        <source>CHANNEL1</source>
        <translation>通道1</translation>
    </message>
    <message>
        <source>CHANNEL2</source>
        <translation>通道2</translation>
    </message>
    <message>
        <source>latest</source>
        <translation>最新</translation>
    </message>
    <message>
        <source>min</source>
        <translation>最小</translation>
    </message>
    <message>
        <source>max</source>
        <translation>最大</translation>
    </message>
    <message>
        <source>mean</source>
        <translation>平均</translation>
    </message>
    <message>
        <source>Statistics of the span shown</source>
        <translation>所示跨度的统计</translation>
    </message>
    <message>
        <source>Select all statistics</source>
        <translation>选择全部统计</translation>
    </message>
    <message>
        <source>Channel %1 trend</source>
        <translation>通道 %1 趋势</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>PNG image (*.png)</source>
        <translation>PNG 图像 (*.png)</translation>
    </message>
    <message>
        <source>Cannot save the image</source>
        <translation>无法保存图像</translation>
    </message>
    <message>
        <source>Cannot export to</source>
        <translation>无法导出到</translation>
    </message>
</context>
<context>
    <name>Trecall</name>
    <message>
        <source>Recall Data</source>
        <translation>调用数据</translation>
    </message>
</context>
<context>
    <name>Tsave</name>
    <message>
        <source>Save Data</source>
        <translation>保存数据</translation>
    </message>
</context>
</TS>
