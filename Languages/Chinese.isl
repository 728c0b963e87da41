; Orbisk 视频转换器的简体中文文本（UTF-8）。
; [Messages]：消息框及程序设置的文字；其余各节对应一个窗口，
; 每行格式为 控件.属性=文字；列表（Items、Columns）以 "||" 分隔。

[Messages]
MS_Auto=自动
MS_Preview=预览
MS_Ready=就绪
MS_Pause=暂停
MS_Resume=继续
MS_Close=确定
MS_Error=错误
MS_ErrorLib=无法加载程序库！
MS_ErrorOpen=无法打开文件：
MS_ErrorCvt=无法转换，错误：
; 其后为设置文件及原因，各占一行。
MS_ErrorSettings=无法保存设置：
; 其前为被拒绝任务的源文件。
MS_ErrorWatermark=已启用水印，但未选择水印图片。
MS_Info=提示
MS_InfoWait=请等待当前任务完成
MS_InfoNoFile=请添加并勾选视频文件。
MS_InfoNoTask=没有可转换的任务！
MS_InfoCancelTask=确定要取消全部任务吗？
MS_InfoComplet=全部任务已完成。
MS_InfoSeek=无法准确定位！
; 1% 为任务数，2% 为任务文件列表（单独成行）。
MS_InfoConfirm=即将开始 1% 个转换任务：2%确定要开始吗？
MS_InfoDelAll=确定要移除全部任务吗？
MS_InfoDelSel=确定要移除已勾选的任务吗？
MS_InfoDelUnSel=确定要移除未勾选的任务吗？
MS_InfoLocat=正在定位...
MS_InfoStopping=正在停止...
MS_Video=视频
; 消息框的标准按钮。
MS_Yes=是
MS_No=否
MS_OK=确定

; 主窗口。标题栏、预览按钮和状态栏由程序根据 [Messages] 和语言名称设置。
[FrmDUruzazivu]
Caption=Orbisk视频转换器
LabelLanguage.Caption=切换语言
BtnSysMinSize.Hint=最小化
BtnSysClose.Hint=关闭

LabelSource.Caption=源文件
BtnAdd.Caption=添加
BtnClear.Caption=移除
ListViewFiles.Columns=视频文件||输出格式||总时长||剪辑时长||进度
PM_Removeall.Caption=移除全部任务
PM_RemoveSelected.Caption=移除已勾选的任务
PM_RemoveUnselected.Caption=移除未勾选的任务
PM_RemoveSel.Caption=移除选中的任务

BtnPrvKeyFrame.Hint=上一关键帧（←）
BtnNextFrame.Hint=下一帧（Shift+→）
BtnNextKeyFrame.Hint=下一关键帧（→）
PM_OutputVideo.Caption=输出视频
PM_SourceVideo.Caption=源视频

LabelOutput.Caption=输出设置
LabelFormat.Caption=输出格式：
LabelPath.Caption=输出目录：

LabelVideo.Caption=视频
TabSheetNormal.Caption=常规
LabelEncoder.Caption=编码器：
LabelVideoBitRate.Caption=比特率：
LabelFrameSize.Caption=分辨率：
LabelFrameRate.Caption=帧率：
LabelAspectRatio.Caption=宽高比：
RadioGroupSize.Caption=缩放方式
RadioGroupSize.Items=拉伸||裁剪||适应

TabSheetWaterMark.Caption=水印
CheckBoxWatermark.Caption=启用水印
LabelWatermarkFile.Caption=图片：
LabelPostion.Caption=位置：
ComboBoxPostion.Items=左上||左中||左下||中上||正中||中下||右上||右中||右下
LabelMarginX.Caption=水平边距：
LabelMarginY.Caption=垂直边距：
LabelSizeScale.Caption=缩放：

TabSheetEdit.Caption=编辑
LabelFlip.Caption=翻转：
ComboBoxFlip.Items=不翻转||垂直翻转||水平翻转
LabelRotate.Caption=旋转：

LabelAudio.Caption=音频
LabelAudioEncoder.Caption=编码器：
LabelAudioBitRate.Caption=比特率：
LabelAudioSR.Caption=采样率：
LabelAudioChannel.Caption=声道：
; 第 0 项由程序替换为 MS_Auto。
ComboBoxAudioChannel.Items=自动||单声道||立体声

LabelCutClip.Caption=剪辑片段
BtnAutoCut.Caption=自动剪切
BtnSetStart.Caption=设为起点
BtnSetEnd.Caption=设为终点
BtnSave.Caption=开始转换

; 转换进度窗口。
[FrmPress]
LabelOutPutTitle.Caption=输出：
LabelSpeedTitle.Caption=速度：
LabelRemainTitle.Caption=剩余时间：
BtnPause.Caption=暂停
BtnCancel.Caption=取消

; 自动剪切对话框（标题取自“自动剪切”按钮的文字）。
[FrmAutoCut]
LabelTop.Caption=从开头剪去：
LabelSec1.Caption=秒
LabelEnd.Caption=从结尾剪去：
LabelSec2.Caption=秒
CheckBoxApply.Caption=应用到全部任务
BtnOk.Caption=确定
BtnCancel.Caption=取消
